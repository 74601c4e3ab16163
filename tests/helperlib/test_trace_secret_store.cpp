// SPDX-License-Identifier: GPL-3.0-or-later
// PROTECTEDSTORAGE_DELETE against a Secret Service of the test's own: a
// private D-Bus session bus with gnome-keyring-daemon on it, its keyring in
// a scratch folder. Items are stored and read back through libsecret, as
// the programs that keep them there do.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "helperlib/purgodll_handle.h"
#include "helperlib/rundll_script.h"
#include "support/temp_dir.h"

extern char** environ;

namespace vp {
namespace {

namespace sfs = std::filesystem;
using testing::PurgoDll;
using namespace std::chrono_literals;

std::string call(const std::string& name, const std::vector<std::string>& params) {
  return PurgoDll::get().call(name, params);
}

// A program started here with its own environment; `input` is written to
// its standard input, which is then closed. Ended (by its pid) and reaped
// when the object goes.
class Started {
 public:
  Started() = default;
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  ~Started() { stop(); }
  // Both pipes are made close-on-exec, so the child keeps only the ends duplicated onto its
  // standard input (0) and output (1). argv[0] must be an absolute path, because posix_spawn does
  // not search PATH. `env` replaces the child's whole environment.
  bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& input,
             int* out_fd = nullptr) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    // The pointers lead into the caller's strings, which stay alive through posix_spawn. The
    // const_cast is needed only because posix_spawn takes non-const char arrays.
    std::vector<char*> a, e;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0].c_str(), &fa, nullptr, a.data(), e.data());
    // The parent closes its copies of the child's ends. Otherwise the child would never see end of
    // input once in[1] closes, and a reader of out[0] would never see end of file.
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    // pid_ goes back to -1 so that stop() and the destructor signal nobody.
    if (rc != 0) {
      pid_ = -1;
      ::close(in[1]);
      ::close(out[0]);
      return false;
    }
    (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);
    // With out_fd the caller owns the read end and must close it. Without it the end is closed at
    // once.
    if (out_fd)
      *out_fd = out[0];
    else
      ::close(out[0]);
    return true;
  }
  // Sends SIGTERM, then polls up to 50 times at 100ms (about 5 seconds) before SIGKILL and a
  // blocking wait, so the child is always reaped.
  void stop() {
    // A pid of -1 covers both never started and already stopped, so calling stop twice
    // (explicitly, then from the destructor) does nothing the second time.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 50 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
    // If the loop already reaped the child, this waitpid returns -1 rather than 0, so no SIGKILL
    // is sent.
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// s{} zeroes every attribute slot, so the slot after the last one given has a null name, which
// ends the list for libsecret. The names are stored as pointers, which is why only string literals
// are passed.
SecretSchema schema_of(const char* name, std::initializer_list<const char*> attributes) {
  SecretSchema s{};
  s.name = name;
  s.flags = SECRET_SCHEMA_NONE;
  int i = 0;
  for (const char* a : attributes) s.attributes[i++] = {a, SECRET_SCHEMA_ATTRIBUTE_STRING};
  return s;
}
const SecretSchema kMail = schema_of("org.example.Mail", {"server", "user"});
// Shares kMail's server value, so a match that ignored the schema would take this item too.
const SecretSchema kOther = schema_of("org.example.Other", {"server"});
// Differs from kMail in letter case only: schemas are matched exactly.
const SecretSchema kMailLower = schema_of("org.example.mail", {"server"});

// The bus and the keyring daemon, shared by the suite: GLib keeps one
// session bus connection per process, so the address must not change.
class SecretStoreTest : public ::testing::Test {
 protected:
  // Every failure records a reason in skip_ and returns, so each test skips in SetUp instead of
  // failing.
  static void SetUpTestSuite() {
    if (!sfs::exists("/usr/bin/dbus-daemon") || !sfs::exists("/usr/bin/gnome-keyring-daemon")) {
      skip_ = "dbus-daemon or gnome-keyring-daemon is not installed (scripts/setup.sh installs them)";
      return;
    }
    tmp_ = new test_support::TempDir("vp-secret-store");
    // The socket is created in the scratch folder. The policy lets any peer own any name and send
    // anywhere, so the keyring daemon can claim the Secret Service name.
    const sfs::path conf = tmp_->path / "bus.conf";
    std::ofstream(conf) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir="
                        << tmp_->path.string()
                        << "</listen><auth>EXTERNAL</auth>"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                           "</busconfig>\n";
    bus_ = new Started;
    int out = -1;
    // --nofork keeps the daemon as the spawned pid that stop() signals. --print-address=1 writes
    // the bus address into the output pipe.
    if (!bus_->start({"/usr/bin/dbus-daemon", "--config-file=" + conf.string(), "--nofork", "--print-address=1"},
                     {"PATH=/usr/bin:/bin"}, "", &out)) {
      skip_ = "dbus-daemon could not be started";
      return;
    }
    // Reads one byte at a time up to the first newline, blocking until the daemon prints. If it
    // exits without output, addr stays empty.
    std::string addr;
    char c;
    while (::read(out, &c, 1) == 1 && c != '\n') addr += c;
    ::close(out);
    if (addr.empty()) {
      skip_ = "dbus-daemon gave no address";
      return;
    }
    address_ = addr;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", addr.c_str(), 1);
    sfs::create_directories(tmp_->path / "home" / ".local" / "share");
    sfs::create_directories(tmp_->path / "run");
    // The runtime folder is limited to its owner, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    sfs::permissions(tmp_->path / "run", sfs::perms::owner_all);
    start_keyring();
  }
  // The keyring daemon stops before the bus it is connected to. The scratch folder, which holds
  // the socket and the keyring, is removed last.
  static void TearDownTestSuite() {
    delete keyring_;
    keyring_ = nullptr;
    delete bus_;
    bus_ = nullptr;
    delete tmp_;
    tmp_ = nullptr;
  }
  // Serves the suite start and every restart after a test stops the daemon. Deleting the old
  // Started terminates its daemon first.
  static bool start_keyring() {
    delete keyring_;
    // libsecret keeps a session with the daemon it last talked to.
    secret_service_disconnect();
    keyring_ = new Started;
    const std::string home = (tmp_->path / "home").string();
    // --unlock takes the login keyring's password from standard input and
    // creates the keyring the first time.
    if (!keyring_->start({"/usr/bin/gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                         {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share",
                          "XDG_RUNTIME_DIR=" + (tmp_->path / "run").string(), "DBUS_SESSION_BUS_ADDRESS=" + address_,
                          "PATH=/usr/bin:/bin"},
                         "test-password")) {
      skip_ = "gnome-keyring-daemon could not be started";
      return false;
    }
    // Ready once it owns the service name and answers a search.
    for (int i = 0; i < 100; ++i) {
      // Each try opens a fresh service and runs an empty search. It counts as ready only if
      // neither step set err. 100 tries at 100ms allow about 10 seconds.
      GError* err = nullptr;
      SecretService* s = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, nullptr, &err);
      if (s) {
        // An empty attribute table matches every item. The result only proves the daemon answers.
        GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
        GList* found = secret_service_search_sync(s, nullptr, attrs, SECRET_SEARCH_ALL, nullptr, &err);
        g_list_free_full(found, g_object_unref);
        g_hash_table_unref(attrs);
        g_object_unref(s);
      }
      if (!err) return true;
      g_error_free(err);
      std::this_thread::sleep_for(100ms);
    }
    skip_ = "gnome-keyring-daemon did not answer on the private bus";
    return false;
  }
  // keyring_ becomes null, so a later start_keyring or TearDownTestSuite deletes nullptr
  // harmlessly.
  static void stop_keyring() {
    delete keyring_;
    keyring_ = nullptr;
  }

  // Also called again from inside the table test, so each case starts from the same four items.
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    VP_REQUIRE_PURGODLL();
    for (const SecretSchema* s : {&kMail, &kOther, &kMailLower}) {
      GError* err = nullptr;
      // Clearing with no attributes (the trailing nullptr ends the list) removes every item of
      // that schema. An error, such as finding nothing, is ignored.
      secret_password_clear_sync(s, nullptr, &err, nullptr);
      if (err) g_error_free(err);
    }
    // The two Mail items differ in both server and user, so a pair or a label picks exactly one of
    // them.
    store(kMail, "ann at mail", {"server", "mail.example.com", "user", "ann"});
    store(kMail, "bob at imap", {"server", "imap.example.org", "user", "bob"});
    store(kOther, "other program", {"server", "mail.example.com"});
    store(kMailLower, "case twin", {"server", "mail.example.com"});
    ASSERT_EQ(all_labels(), (std::vector<std::string>{"ann at mail", "bob at imap", "case twin", "other program"}));
  }

  // `kv` is read in key/value pairs; a trailing odd key is skipped. The table does not copy its
  // strings, so `kv` must outlive the call. The password is derived from the label, for example
  // "secret-of-ann at mail". Items go to the default collection, the one LockedItemsAreFailedNotOk
  // locks.
  static void store(const SecretSchema& schema, const std::string& label, const std::vector<std::string>& kv) {
    GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
    for (size_t i = 0; i + 1 < kv.size(); i += 2)
      g_hash_table_insert(attrs, const_cast<char*>(kv[i].c_str()), const_cast<char*>(kv[i + 1].c_str()));
    GError* err = nullptr;
    const std::string password = "secret-of-" + label;
    const bool ok = secret_password_storev_sync(&schema, attrs, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                password.c_str(), nullptr, &err);
    g_hash_table_unref(attrs);
    EXPECT_TRUE(ok) << (err ? err->message : "");
    if (err) g_error_free(err);
  }

  // Labels of the test's items that are in the store now, sorted.
  static std::vector<std::string> all_labels() {
    std::vector<std::string> out;
    GError* err = nullptr;
    SecretService* s = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, nullptr, &err);
    EXPECT_NE(s, nullptr);
    if (!s) return out;
    // libsecret tags items stored with a schema by an xdg:schema attribute, so each search finds
    // only this test's items. SECRET_SEARCH_ALL returns every match, not just the first.
    for (const char* schema : {"org.example.Mail", "org.example.Other", "org.example.mail"}) {
      GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
      g_hash_table_insert(attrs, const_cast<char*>("xdg:schema"), const_cast<char*>(schema));
      GList* found = secret_service_search_sync(s, nullptr, attrs, SECRET_SEARCH_ALL, nullptr, &err);
      for (GList* l = found; l; l = l->next) {
        gchar* label = secret_item_get_label(static_cast<SecretItem*>(l->data));
        // A missing label is kept as "" so the item still counts.
        out.push_back(label ? label : "");
        g_free(label);
      }
      g_list_free_full(found, g_object_unref);
      g_hash_table_unref(attrs);
    }
    g_object_unref(s);
    std::sort(out.begin(), out.end());
    return out;
  }

  // An empty skip_ means the bus and daemon are ready. Tests also print it when a restart fails.
  static inline std::string skip_;
  // Kept so each restarted daemon, whose environment is built from scratch, joins the same bus.
  static inline std::string address_;
  static inline test_support::TempDir* tmp_ = nullptr;
  static inline Started* bus_ = nullptr;
  static inline Started* keyring_ = nullptr;
};

// params holds the schema, one "key=value" attribute pair and a label. left holds the sorted
// labels expected to remain.
struct DeleteCase {
  const char* what;
  std::vector<std::string> params;
  std::string result;
  std::vector<std::string> left;
};

TEST_F(SecretStoreTest, DeletesOnlyTheItemsTheParametersName) {
  // An empty pair or label sets no condition on that part. An empty schema, a pair without '=', or
  // a schema or label differing only in case matches nothing: the answer is NOT FOUND and all four
  // items stay.
  const std::vector<DeleteCase> cases = {
      {"every item of one schema", {"org.example.Mail", "", ""}, "OK", {"case twin", "other program"}},
      {"one attribute pair", {"org.example.Mail", "server=mail.example.com", ""}, "OK",
       {"bob at imap", "case twin", "other program"}},
      {"one label", {"org.example.Mail", "", "bob at imap"}, "OK", {"ann at mail", "case twin", "other program"}},
      {"pair and label", {"org.example.Mail", "user=ann", "ann at mail"}, "OK",
       {"bob at imap", "case twin", "other program"}},
      {"no item has the pair", {"org.example.Mail", "server=nowhere.example", ""}, "NOT FOUND",
       {"ann at mail", "bob at imap", "case twin", "other program"}},
      {"pair and label of different items", {"org.example.Mail", "user=ann", "bob at imap"}, "NOT FOUND",
       {"ann at mail", "bob at imap", "case twin", "other program"}},
      {"an empty schema names nothing, never the whole store", {"", "", ""}, "NOT FOUND",
       {"ann at mail", "bob at imap", "case twin", "other program"}},
      {"an empty schema with a pair", {"", "server=mail.example.com", ""}, "NOT FOUND",
       {"ann at mail", "bob at imap", "case twin", "other program"}},
      {"a subtype that is no pair", {"org.example.Mail", "server", ""}, "NOT FOUND",
       {"ann at mail", "bob at imap", "case twin", "other program"}},
      {"a Windows type GUID", {"{E161255A-37C3-11D2-BCAA-00C04FD929DB}", "", ""}, "NOT FOUND",
       {"ann at mail", "bob at imap", "case twin", "other program"}},
      {"schema in another letter case", {"ORG.EXAMPLE.MAIL", "", ""}, "NOT FOUND",
       {"ann at mail", "bob at imap", "case twin", "other program"}},
      {"label in another letter case", {"org.example.Mail", "", "Bob At Imap"}, "NOT FOUND",
       {"ann at mail", "bob at imap", "case twin", "other program"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture already ran SetUp once. Running it again per case clears the schemas and
    // restores the four items that the previous case may have deleted.
    SetUp();
    EXPECT_EQ(call("PROTECTEDSTORAGE_DELETE", c.params), c.result);
    EXPECT_EQ(all_labels(), c.left);
  }
}

// Reaches the same delete through a script variable and a RUNDLL line. The run must answer OK with
// no reports, and only ann's Mail item goes.
TEST_F(SecretStoreTest, ThroughTheInterpreter) {
  size_t reports = 0;
  EXPECT_EQ(testing::run_rundll_script("DEFVAR T=\"org.example.Mail\"\n",
                                       "RUNDLL PROTECTEDSTORAGE_DELETE(T,\"user=ann\",\"\")\n", &reports),
            "OK");
  EXPECT_EQ(reports, 0u);
  EXPECT_EQ(all_labels(), (std::vector<std::string>{"bob at imap", "case twin", "other program"}));
}

// Two or four parameters instead of three: the answer is empty (with two, the call also flags a
// null result) and all four items stay.
TEST_F(SecretStoreTest, WrongCountChangesNothing) {
  bool null = false;
  EXPECT_EQ(PurgoDll::get().call("PROTECTEDSTORAGE_DELETE", {"org.example.Mail", ""}, &null), "");
  EXPECT_TRUE(null);
  EXPECT_EQ(call("PROTECTEDSTORAGE_DELETE", {"org.example.Mail", "", "", ""}), "");
  EXPECT_EQ(all_labels().size(), 4u);
}

// A locked keyring keeps its items: deleting them fails, and the answer
// says so instead of "OK".
TEST_F(SecretStoreTest, LockedItemsAreFailedNotOk) {
  GError* err = nullptr;
  SecretService* s = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, nullptr, &err);
  ASSERT_NE(s, nullptr);
  // SetUp stored every item in the collection behind the "default" alias, so locking it locks all
  // four.
  SecretCollection* coll = secret_collection_for_alias_sync(s, "default", SECRET_COLLECTION_NONE, nullptr, &err);
  ASSERT_NE(coll, nullptr) << (err ? err->message : "");
  GList* objs = g_list_append(nullptr, coll);
  const gint locked = secret_service_lock_sync(s, objs, nullptr, nullptr, &err);
  g_list_free(objs);
  g_object_unref(coll);
  g_object_unref(s);
  ASSERT_EQ(locked, 1) << (err ? err->message : "");
  // A locked match answers FAILED and deletes nothing. A pair no item has still answers NOT FOUND
  // while the keyring is locked.
  EXPECT_EQ(call("PROTECTEDSTORAGE_DELETE", {"org.example.Mail", "", ""}), "FAILED");
  EXPECT_EQ(all_labels(), (std::vector<std::string>{"ann at mail", "bob at imap", "case twin", "other program"}));
  EXPECT_EQ(call("PROTECTEDSTORAGE_DELETE", {"org.example.Mail", "server=nowhere.example", ""}), "NOT FOUND");
  // Unlocking would ask for the password in a prompt; the daemon started
  // again unlocks with the password on its input.
  stop_keyring();
  ASSERT_TRUE(start_keyring()) << skip_;
}

TEST_F(SecretStoreTest, NoServiceIsFailed) {
  // With the daemon stopped, nothing answers on the bus, so the delete answers FAILED. After the
  // restart the four items are still there, because the keyring lives on disk in the scratch
  // folder.
  stop_keyring();
  EXPECT_EQ(call("PROTECTEDSTORAGE_DELETE", {"org.example.Mail", "", ""}), "FAILED");
  ASSERT_TRUE(start_keyring()) << skip_;
  EXPECT_EQ(all_labels().size(), 4u);
}

}  // namespace
}  // namespace vp

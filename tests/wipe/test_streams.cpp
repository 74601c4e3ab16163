// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/streams.h"

#include <gtest/gtest.h>

#include "common/texts.h"
#include "platform/fs_handle.h"
#include "test_expand_util.h"
#include "wipe/target_expand.h"
#include "wipe/wipe_texts.h"

namespace vp {
namespace {

using namespace testing_support;

// Loads the lister from the build's bin folder, so tests that need named streams skip when the
// library is not built there.
StreamLister lister() { return StreamLister::load(VP_BINARY_DIR "/bin"); }

// A file with two user attributes lists one entry per stream, but data_streams_of keeps only the
// standard data and those two; the trusted attribute, when it can be set, is listed and never made
// a data stream.
TEST(Streams, TwoNamedStreamsGiveThreeDataStreamsAndOtherKindsAreListedOnly) {
  StreamLister l = lister();
  if (!l.stream_aware()) GTEST_SKIP() << "libbackup.so not built in " VP_BINARY_DIR "/bin";
  ScratchDir d;
  write_file(d / "f", "data");
  ASSERT_EQ(::setxattr((d / "f").c_str(), "user.one", "1", 1, 0), 0);
  ASSERT_EQ(::setxattr((d / "f").c_str(), "user.two", "22", 2, 0), 0);
  // Setting a trusted attribute succeeds only with privilege, so the expected counts branch on
  // whether it took.
  bool trusted = ::setxattr((d / "f").c_str(), "trusted.t", "x", 1, 0) == 0;  // root only
  fs::Fd dir, fd;
  fs::open_folder(d.path(), dir);
  ASSERT_EQ(fs::open_for_reading(dir.get(), "f", fd), 0);
  std::vector<streamInfo> infos;
  ASSERT_TRUE(l.list(fd.get(), true, infos));
  // Three entries are the standard data plus user.one and user.two; a fourth is trusted.t.
  EXPECT_EQ(infos.size(), trusted ? 4u : 3u);
  auto ds = data_streams_of(d / "f", infos);
  ASSERT_EQ(ds.size(), 3u);
  EXPECT_TRUE(ds[0].is_standard);
  // Four is the length of "data".
  EXPECT_EQ(ds[0].size, 4u);
  EXPECT_EQ(ds[0].path, d / "f");
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_FALSE(ds[i].is_standard);
    // A named stream's path is the file path, a colon and the stream name.
    EXPECT_EQ(ds[i].path, d / "f" + ":" + ds[i].name);  // shown, never opened
  }
  if (trusted) {
    bool found = false;
    for (const auto& s : infos)
      if (s.name == "trusted.t") found = s.kind == 2 && s.kind_text == "Extended attribute data";
    EXPECT_TRUE(found);
  }
  // With the option off: only the standard data.
  ASSERT_TRUE(l.list(fd.get(), false, infos));
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].kind, 1);
}

// A lister whose library fails to load still lists each file as one stream, holding the load-error
// text as its message.
TEST(Streams, WithoutTheLibraryFilesAreSingleStreamAndTheMessageIsKept) {
  StreamLister l = StreamLister::load("/nonexistent-folder");
  EXPECT_FALSE(l.stream_aware());
  EXPECT_EQ(l.message(), silent_text("NTSYS_ERRORLOADINGBACKUP"));
  ScratchDir d;
  write_file(d / "f", "12345");
  ::setxattr((d / "f").c_str(), "user.one", "1", 1, 0);
  fs::Fd dir, fd;
  fs::open_folder(d.path(), dir);
  ASSERT_EQ(fs::open_for_reading(dir.get(), "f", fd), 0);
  std::vector<streamInfo> infos;
  ASSERT_TRUE(l.list(fd.get(), true, infos));
  ASSERT_EQ(infos.size(), 1u);
  // Five is the length of "12345", so the single entry carries the whole file size.
  EXPECT_EQ(infos[0].size, 5u);
  // A default-built lister has no message.
  EXPECT_TRUE(StreamLister().message().empty());
}

// Claimed name lengths are clamped to 398 bytes, at most 199 two-byte units: 0xFFFFFFFF, 1000 and
// 399 all give 199, while 7 gives 7 / 2 = 3.
TEST(Streams, RecordNameLengthsAreClampedToTheRecord) {
  StreamID rec{};
  rec.kind = 4;
  for (size_t i = 0; i < kStreamNameUnits; ++i) rec.name[i] = u'a';
  for (uint32_t claim : {0xFFFFFFFFu, 1000u, 399u, 7u}) {
    rec.name_bytes = claim;
    streamInfo s = StreamLister::from_record(rec);
    EXPECT_LE(s.name.size(), 199u) << claim;
    EXPECT_EQ(s.name.size(), std::min<uint32_t>(claim, 398) / 2) << claim;
  }
  rec.kind = 77;
  // An unknown kind puts its number into the text.
  EXPECT_EQ(StreamLister::from_record(rec).kind_text, "Unknown stream ID : 77");
  // A prefix matching one name resolves to it; a prefix matching two resolves to the empty string.
  EXPECT_EQ(resolve_stream_name("user.ab", {"user.abcdef", "user.x"}), "user.abcdef");
  EXPECT_EQ(resolve_stream_name("user.a", {"user.ab", "user.ac"}), "");
}

// The folder carries a user attribute; after the folder is erased, the attribute read through a
// descriptor opened beforehand must be the same length but all zero bytes.
TEST(Streams, FolderStreamsAreZeroedBeforeTheFolderGoes) {
  StreamLister l = lister();
  if (!l.stream_aware()) GTEST_SKIP() << "libbackup.so not built in " VP_BINARY_DIR "/bin";
  ScratchDir d;
  write_file(d / "T/f", "x");
  const std::string v = "FOLDER-STREAM-MARKER";
  ASSERT_EQ(::setxattr((d / "T").c_str(), "user.fs", v.data(), v.size(), 0), 0);
  // Holding the folder open keeps its inode readable after the entry is removed.
  int held = ::open((d / "T").c_str(), O_RDONLY | O_DIRECTORY);
  ScriptedSink sink;
  EraseRun run;
  run.sink = &sink;
  run.streams = &l;
  method m = parse_method("HEXA=$FF\n");
  TargetExpander ex(run, [&](const std::string&) -> method& { return m; });
  eitem e;
  e.type = kTargetFolder;
  e.args = {d / "T"};
  ex.erase({e});
  EXPECT_FALSE(exists_nofollow(d / "T"));
  char buf[64];
  ssize_t n = ::fgetxattr(held, "user.fs", buf, sizeof buf);
  ::close(held);
  ASSERT_EQ(n, static_cast<ssize_t>(v.size()));
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), std::string(v.size(), '\0'));
}

}  // namespace
}  // namespace vp

namespace vp {
namespace {

// take_message hands out the load error on the first call and the empty string after it.
TEST(Streams, TheStartUpMessageIsHandedOutOnce) {
  StreamLister missing = StreamLister::load("/nonexistent-folder");
  EXPECT_EQ(missing.take_message(), silent_text("NTSYS_ERRORLOADINGBACKUP"));
  EXPECT_EQ(missing.take_message(), "");
  // The test program's folder holds the library.
  const StreamLister& own = process_stream_lister();
  // When the library did load for the test program, there is no message to hand out.
  if (own.stream_aware()) {
    EXPECT_EQ(own.take_message(), "");
  }
}

}  // namespace
}  // namespace vp

namespace vp {
namespace {

// Without the library both files are still erased, but only the one with a named stream is counted
// and named as possibly keeping copies.
TEST(Streams, WithoutTheLibraryAFileWithNamedStreamsIsErasedButSaidToKeepCopies) {
  StreamLister missing = StreamLister::load("/nonexistent-folder");
  ScratchDir d;
  write_file(d / "plain.txt", "PLAIN");
  write_file(d / "tagged.txt", "TAGGED");
  // Some file systems refuse user attributes, which leaves nothing to test.
  if (::setxattr((d / "tagged.txt").c_str(), "user.note", "NAMED-STREAM", 12, 0) != 0)
    GTEST_SKIP() << "no user attributes on " << d.path();
  RecordedRun r;
  r.run.streams = &missing;
  TargetExpander ex(r.run, [&](const std::string&) -> method& { return r.m; });
  eitem plain, tagged;
  plain.type = tagged.type = kTargetSingleFile;
  plain.args = {d / "plain.txt"};
  tagged.args = {d / "tagged.txt"};
  ex.erase({plain, tagged});
  EXPECT_FALSE(exists_nofollow(d / "plain.txt"));
  EXPECT_FALSE(exists_nofollow(d / "tagged.txt"));
  // Only the file with a stream counts, and the missing library is said once.
  EXPECT_EQ(r.run.copies_may_remain, 1u);
  std::size_t said = 0;
  // Each matching line adds one, so a repeat of the load-error text would raise the count.
  for (const std::string& l : r.log.lines) said += l.find(silent_text("NTSYS_ERRORLOADINGBACKUP")) != std::string::npos;
  EXPECT_EQ(said, 1u);
  EXPECT_TRUE(r.log.contains(wipe_text("WIPE_STREAMSUNSEEN") + d / "tagged.txt"));
  EXPECT_FALSE(r.log.contains(wipe_text("WIPE_STREAMSUNSEEN") + d / "plain.txt"));
}

}  // namespace
}  // namespace vp

// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/console_sink.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "exec/console_text.h"
#include "exec/run_texts.h"

namespace vp {
namespace {

// Standard output and error go to string streams, typed answers come from a queue, and the clock
// is a number the test moves by hand.
struct Harness {
  std::ostringstream out;
  std::ostringstream err;
  std::deque<std::string> answers;
  int64_t now = 0;

  // Every terminal is 60 columns wide; read_line hands out the queued answers and returns nullopt
  // once they run out, which stands for end of input; now_ms reads now, so the time rules are
  // tested without waiting.
  ConsoleIo io(bool out_tty, bool in_tty) {
    ConsoleIo io;
    io.out = &out;
    io.err = &err;
    io.out_is_terminal = out_tty;
    io.in_is_terminal = in_tty;
    io.columns = 60;
    // The lambdas capture this, so the Harness has to outlive the sink built from it.
    io.read_line = [this]() -> std::optional<std::string> {
      if (answers.empty()) return std::nullopt;
      std::string a = answers.front();
      answers.pop_front();
      return a;
    };
    io.now_ms = [this] { return now; };
    return io;
  }
};

// Sets the fields the sink reads and then reports, the way a caller fills them before each
// progress call.
void progress(ConsoleSink& sink, const char* stage, const char* object, uint32_t op, double overall) {
  sink.stage_text = stage;
  sink.current_object = object;
  sink.operation_code = op;
  sink.overall_fraction = overall;
  sink.ReportProgress();
}

TEST(ConsoleSink, PlainLinesWhenNotATerminal) {
  Harness h;
  ConsoleSink sink(h.io(false, false));
  progress(sink, "Erasing files", "/s/a", kOpFiles, 0.1);
  // Same stage and object as the last line, so only the change of object to /s/b writes a new
  // line.
  progress(sink, "Erasing files", "/s/a", kOpFiles, 0.5);  // same line: not repeated
  progress(sink, "Erasing files", "/s/b", kOpFiles, 0.9);
  progress(sink, "End", "", kOpFiles, 1.0);
  // An idle operation with an empty stage writes nothing, which leaves exactly three lines in the
  // output.
  progress(sink, "", "", kOpIdle, 1.0);
  EXPECT_EQ(h.out.str(), "Erasing files: /s/a\nErasing files: /s/b\nEnd\n");
}

TEST(ConsoleSink, OneUpdatingLineOnATerminal) {
  Harness h;
  {
    ConsoleSink sink(h.io(true, false));
    progress(sink, "Erasing files", "/s/a", kOpFiles, 0.25);
    h.now += 50;  // same operation within 100 ms: dropped
    progress(sink, "Erasing files", "/s/b", kOpFiles, 0.3);
    // /s/c comes at 150 ms, 150 ms after /s/a, so it is shown; the registry line at the same
    // moment is shown too because its operation differs.
    h.now += 100;
    progress(sink, "Erasing files", "/s/c", kOpFiles, 0.5);
    progress(sink, "Erasing registry keys", "HKEY_CURRENT_USER\\x", kOpRegistry, 0.75);
    // The sink lives inside the braces, so it is destroyed before the output is read.
    sink.Finished("Wiping process completed.");
  }
  const std::string s = h.out.str();
  EXPECT_NE(s.find("\rErasing files /s/a  25%"), std::string::npos) << s;
  EXPECT_EQ(s.find("/s/b"), std::string::npos) << s;
  EXPECT_NE(s.find("\rErasing files /s/c  50%"), std::string::npos) << s;
  EXPECT_NE(s.find("75%"), std::string::npos) << s;
  // The single newline has to be the last character, so every progress update rewrote the same
  // line.
  EXPECT_EQ(s.find('\n'), s.size() - 1) << "only the final caption ends a line: " << s;
  EXPECT_NE(s.find("Wiping process completed.\n"), std::string::npos);
}

// A warning written while the status line stands must start on a clean
// line, not after "... 0%".
TEST(ConsoleSink, ClearingTheStatusLineLeavesTheCursorAtTheLeftEdge) {
  Harness h;
  ConsoleSink sink(h.io(true, false));
  progress(sink, "Preprocessing definition files", "", kOpFiles, 0.0);
  ASSERT_NE(h.out.str().find("0%"), std::string::npos) << h.out.str();
  sink.clear_status_line();
  const std::string s = h.out.str();
  // Carriage return plus erase to end of line, four bytes, leaves the cursor at column 0 on an
  // empty line.
  EXPECT_EQ(s.substr(s.size() - 4), "\r\033[K") << s;
  sink.clear_status_line();  // nothing stands: nothing more is written
  EXPECT_EQ(h.out.str(), s);
}

TEST(ConsoleSink, LongObjectsAreCutFromTheFront) {
  Harness h;
  ConsoleSink sink(h.io(true, false));
  // The path is over 100 characters, far more than 60 columns, so the cut has to drop its front
  // and keep the file name.
  const std::string deep = "/srv/data/" + std::string(100, 'd') + "/file.txt";
  progress(sink, "Erasing files", deep.c_str(), kOpFiles, 0.0);
  const std::string s = h.out.str();
  EXPECT_NE(s.find("...") , std::string::npos);
  EXPECT_NE(s.find("/file.txt  0%"), std::string::npos) << s;
  // The visible text stays within the 60 columns.
  const size_t start = s.rfind('\r') + 1;
  const size_t end = s.find("\033[K", start);
  EXPECT_LE(end - start, 59u);
}

TEST(ConsoleSink, UnattendedErrorsAreIgnoredUnlessOnlyAbortIsOffered) {
  const struct {
    uint32_t allowed;
    uint32_t decision;
  } cases[] = {{kDecisionRetry | kDecisionAbort, kDecisionIgnore},
               {kDecisionRetry | kDecisionIgnore, kDecisionIgnore},
               {kDecisionAbort, kDecisionAbort}};
  // The first case gets Ignore although only Retry and Abort are allowed: without a terminal on
  // standard input, Ignore is chosen unless Abort alone is offered.
  for (const auto& c : cases) {
    Harness h;
    h.answers = {"r"};  // present, but stdin is no terminal: never read
    ConsoleSink sink(h.io(false, false));
    sink.allowed = c.allowed;
    sink.error_text = "An error occurred /s/a";
    sink.kind_text = "Cannot open file";
    sink.ReportError();
    EXPECT_EQ(sink.decision, c.decision) << c.allowed;
    // The queued "r" is still there, which shows standard input was never read.
    EXPECT_EQ(h.answers.size(), 1u);
    EXPECT_NE(h.err.str().find("Cannot open file"), std::string::npos);
  }
}

TEST(ConsoleSink, AsksErrorsOnATerminal) {
  const struct {
    std::deque<std::string> typed;
    uint32_t allowed;
    bool abort_allowed;
    uint32_t decision;
    bool dont_show;
  } cases[] = {
      {{"r"}, kDecisionRetry | kDecisionAbort, true, kDecisionRetry, false},
      {{"A"}, kDecisionRetry | kDecisionAbort, true, kDecisionAbort, false},
      {{"i"}, kDecisionRetry | kDecisionAbort, true, kDecisionIgnore, false},
      {{"d"}, kDecisionRetry | kDecisionAbort, true, kDecisionIgnore, true},
      // Retry not offered, Abort not allowed: those letters are asked again.
      {{"r", "a", "i"}, kDecisionAbort, false, kDecisionIgnore, false},
      // End of input while asking: the unattended answer.
      {{"x"}, kDecisionRetry | kDecisionAbort, true, kDecisionIgnore, false},
  };
  for (const auto& c : cases) {
    Harness h;
    h.answers = c.typed;
    ConsoleSink sink(h.io(false, true));
    sink.allowed = c.allowed;
    sink.abort_allowed = c.abort_allowed;
    sink.ReportError();
    EXPECT_EQ(sink.decision, c.decision) << h.err.str();
    EXPECT_EQ(sink.dont_show_again, c.dont_show);
    // Every case uses up exactly the lines it typed: no answer is left unread.
    EXPECT_TRUE(h.answers.empty());
  }
}

TEST(ConsoleSink, Confirmations) {
  const struct {
    bool tty;
    std::deque<std::string> typed;
    int answer;
  } cases[] = {
      {false, {"y"}, kConfirmNo},  // nobody to ask: No
      {true, {"y"}, kConfirmYes},
      {true, {"a"}, kConfirmYesToAll},
      {true, {"n"}, kConfirmNo},
      {true, {"t"}, kConfirmNoToAll},
      {true, {"c"}, kConfirmCancel},
      {true, {}, kConfirmNo},
  };
  for (const auto& c : cases) {
    Harness h;
    h.answers = c.typed;
    ConsoleSink sink(h.io(false, c.tty));
    ConfirmQuestion q;
    q.question = "Are you sure you want to erase the following file?";
    q.path = "/s/a";
    q.rows = {{"Name", "a"}, {"Full Path", "/s/a"}};
    EXPECT_EQ(sink.Confirm(q), c.answer);
    EXPECT_NE(h.err.str().find("Full Path: /s/a"), std::string::npos);
  }
}

TEST(ConsoleSink, TheRestartQuestionHasThreeAnswersAndIgnoreIsConfirmed) {
  enum Expect { ignore, later, now };
  const struct {
    const char* name;
    bool tty;
    std::deque<std::string> typed;
    Expect expect;
  } cases[] = {
      {"nobody to ask: left for now", false, {"r"}, ignore},
      {"restart now", true, {"r"}, now},
      {"later", true, {"l"}, later},
      {"ignore, confirmed", true, {"i", "y"}, ignore},
      {"ignore, not confirmed, then later", true, {"i", "n", "l"}, later},
      {"a letter not offered, then later", true, {"x", "l"}, later},
      {"end of input", true, {}, ignore},
  };
  for (const auto& c : cases) {
    Harness h;
    h.answers = c.typed;
    ConsoleSink sink(h.io(false, c.tty));
    const RestartAnswer a = sink.AskRestart({RestartItem{"/srv/busy.bin", false}});
    // Maps the answer onto the local enum so that a failure prints a value next to the case name.
    const Expect got = a == RestartAnswer::now ? now : a == RestartAnswer::later ? later : ignore;
    EXPECT_EQ(got, c.expect) << c.name;
    if (c.tty) {
      EXPECT_NE(h.err.str().find("/srv/busy.bin"), std::string::npos) << c.name;
    }
  }
}

TEST(ConsoleSink, CanAskOnlyWithATerminalOnStandardInput) {
  // The run takes the stealth answers wherever nobody can answer: standard
  // input is a file, a pipe or /dev/null, or the run shows nothing at all.
  struct Case {
    bool in_tty;
    bool silent;  // a stealth run: no streams
    bool can_ask;
  } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
  for (const Case& c : cases) {
    Harness h;
    ConsoleIo io = h.io(false, c.in_tty);
    // A silent run has neither stream, and that alone is enough to make CanAsk false.
    if (c.silent) io.out = io.err = nullptr;
    ConsoleSink sink(std::move(io));
    EXPECT_EQ(sink.CanAsk(), c.can_ask) << c.in_tty << c.silent;
  }
}

TEST(RunTexts, AcceleratorsAndUnknownKeys) {
  char letter = 0;
  EXPECT_EQ(strip_accelerator("No &to All", &letter), "No to All");
  EXPECT_EQ(letter, 'T');
  // "&&" stands for a literal "&" and does not mark a letter.
  EXPECT_EQ(strip_accelerator("*Cats && Dogs", &letter), "*Cats & Dogs");
  EXPECT_EQ(letter, 'C');
  EXPECT_FALSE(run_text("CONSOLE_CHOICE").empty());
  // An unknown key throws instead of giving back an empty text.
  EXPECT_THROW(run_text("NO_SUCH_KEY"), std::logic_error);
}


// Every row the terminal shows, split at "\r" and "\n", without the erase
// to the end of the line.
std::vector<std::string> shown_rows(const std::string& out) {
  // Each carriage return or newline ends a row, and the last row is pushed even when it is empty.
  std::vector<std::string> rows;
  std::string row;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r' || out[i] == '\n') {
      rows.push_back(row);
      row.clear();
    } else if (out.compare(i, 3, "\033[K") == 0) {
      // Together with the loop's own step this skips all three bytes of the erase sequence.
      i += 2;
    } else {
      row += out[i];
    }
  }
  rows.push_back(row);
  return rows;
}


TEST(ConsoleText, CutsByColumnsNeverInsideACharacter) {
  const struct {
    const char* text;
    size_t columns;
    bool keep_end;
    const char* expect;
  } cases[] = {
      {"abcdef", 4, false, "abcd"},
      {"abcdef", 5, true, "...ef"},
      {"Gr\xc3\xbc\xc3\x9f" "e", 3, false, "Gr\xc3\xbc"},
      // Wide characters take two columns; one that would not fit whole is left out.
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 5, false, "\xe6\x97\xa5\xe6\x9c\xac"},
      {"/x/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 6, true, "...\xe8\xaa\x9e"},
      // Control characters and broken sequences cannot reach the terminal.
      {"a\033[2Jb\nc", 20, false, "a?[2Jb?c"},
      {"bad\xc3(end", 20, false, "bad?(end"},
      {"\xe6\x97", 20, false, "??"},
  };
  // Wide characters take two columns each: with 5 columns two fit (4) and a third would need 6;
  // with keep_end and 6 columns, "..." takes 3 plus one wide character 2, while a second would
  // make 7.
  for (const auto& c : cases) {
    const std::string got = fit_columns(c.text, c.columns, c.keep_end);
    EXPECT_EQ(got, c.expect) << c.text;
    EXPECT_LE(display_width(got), c.columns) << c.text;
  }
  // One wide character (2) plus "a" (1) gives 3 columns.
  EXPECT_EQ(display_width("\xe6\x97\xa5" "a"), 3u);
}

TEST(ConsoleSink, NarrowTerminalShowsPassAndTimeLeftWithinTheWidth) {
  for (int columns : {20, 60, 100}) {
    SCOPED_TRACE(columns);
    Harness h;
    ConsoleIo io = h.io(true, false);
    io.columns = columns;
    ConsoleSink sink(std::move(io));
    const std::string object = "/srv/u/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e-Gr\xc3\xbc\xc3\x9f" "e/report.odt";
    sink.pass_count = 3;
    for (int step = 0; step <= 10; ++step) {
      h.now = step * 1000;
      // Integer division: steps 0 to 3 give pass 1, steps 4 to 7 give pass 2 (12/11 = 1), and
      // steps 8 to 10 give pass 3 (24/11 = 2), so "pass 3/3" comes near the end.
      sink.pass_number = 1 + step * 3 / 11;
      sink.item_fraction = step / 10.0;
      sink.byte_count = static_cast<uint64_t>(step) << 20;
      progress(sink, "Erasing files", object.c_str(), kOpFiles, step / 20.0);
    }
    const std::string out = h.out.str();
    bool pass_shown = false, left_shown = false;
    for (const std::string& row : shown_rows(out)) {
      // Every row, including the earliest ones, has to fit within one column less than the width.
      EXPECT_LE(display_width(row), static_cast<size_t>(columns - 1)) << row;
      EXPECT_EQ(terminal_safe(row), row) << row;  // no cut inside a character
      if (row.find("pass 3/3") != std::string::npos) pass_shown = true;
      if (row.find("left") != std::string::npos) left_shown = true;
    }
    // At 20 columns the pass number and time left may be left out, so they are only required from
    // 60 columns up.
    if (columns >= 60) {
      EXPECT_TRUE(pass_shown) << out;
      EXPECT_TRUE(left_shown) << out;
    }
  }
}

TEST(ConsoleSink, OnePassWorkShowsNoPassNumber) {
  Harness h;
  ConsoleSink sink(h.io(true, false));
  sink.pass_number = 1;
  sink.pass_count = 1;
  progress(sink, "Erasing files", "/s/a", kOpFiles, 0.5);
  EXPECT_EQ(h.out.str().find("pass"), std::string::npos) << h.out.str();
}

TEST(ConsoleText, SummaryLine) {
  // 65000 ms is 1 minute 5 seconds, and 3 << 20 bytes is exactly 3.0 MiB.
  EXPECT_EQ(summary_line(3, 1, 3u << 20, 65000), "*Summary: 3 item(s) erased, 1 not erased, 3.0 MiB erased, in 1m 05s");
  EXPECT_EQ(byte_size_text(850), "850 B");
  EXPECT_EQ(duration_text(400), "0.4 s");
  // 7,260,000 ms is 2 hours and 1 minute; under a second, as with 400 ms, one decimal of seconds
  // is shown.
  EXPECT_EQ(duration_text(7200000 + 60000), "2h 01m");
}

}  // namespace
}  // namespace vp

// The save file: its layout, the load at start-up with its accepted and rejected files, the atomic
// save and its failures, and the entry of a final score.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform.h"
#include "save_file.h"
#include "save_file_support.h"
#include "startup.h"

namespace {

using namespace std::string_literals;
using savefile::FileExists;
using savefile::FileOf;
using savefile::FilesBesideTheSave;
using savefile::FullTable;
using savefile::HeaderOf;
using savefile::ImageOf;
using savefile::ReadFile;
using savefile::Table;
using savefile::TableInGame;
using savefile::WriteFile;

// Checks the ranking table's form on disk and how SaveDataIO and RecordScore treat it, good file
// or bad. A test fills the global g or writes raw bytes to save.dat, runs the game's code, then
// compares the table, the file and the recorded file operations with an image the helpers build on
// their own. SaveDataIO takes 1 to save and 0 to load. Cases that end the program run in a child
// process, which shares the working directory but not its memory, so afterwards the parent can
// judge them only by the files and the child's stderr report.
class SaveFileTest : public GameTest {
 protected:
  // The file operations made, one "op name detail" string each.
  static std::vector<std::string> FileOps() {
    std::vector<std::string> ops;
    for (const rec::FileCall& c : rec::FileCalls()) {
      std::string op = c.op;
      // Empty parts are skipped, so an operation recorded without a name or detail gives just
      // "SyncFileToDisk", with no trailing space.
      for (const std::string& part : {c.name, c.detail})
        if (!part.empty()) op += " " + part;
      ops.push_back(op);
    }
    return ops;
  }
  static const std::string& EmptyFile() {
    // 280 is 10 scores plus 10 x 6 date fields, 70 values of 4 bytes; with the 10-byte header the
    // file has 290.
    static const std::string file = HeaderOf(0x0113) + std::string(280, '\0');
    return file;
  }
};

// ---- Layout ----

TEST_F(SaveFileTest, SaveWritesTheHeaderAndTheTableLittleEndian) {
  Table t = FullTable();
  // Four different bytes show up any wrong byte order, and the -2 below checks that negative
  // scores keep their two's complement form.
  t.scores[0] = 0x01020304;
  t.scores[9] = -2;
  t.dates[0][0] = 0x0A0B0C0D;
  t.dates[9][5] = 59;
  savefile::PutTableInGame(t);
  SaveDataIO(1);

  std::string file = ReadFile("save.dat");
  ASSERT_EQ(file.size(), 290u);
  EXPECT_EQ(file.substr(0, 10), std::string("SAVEQWZ0\x13\x01", 10));
  EXPECT_EQ(file.substr(10, 4), "\x04\x03\x02\x01");              // place 1's score
  // Offsets follow from the layout: place 10's score is at 10 + 9 x 4 = 46, the dates start at 10
  // + 40 = 50, and the last of the 60 date fields is at 50 + 59 x 4 = 286.
  EXPECT_EQ(file.substr(46, 4), "\xFE\xFF\xFF\xFF");              // place 10's score
  EXPECT_EQ(file.substr(50, 4), "\x0D\x0C\x0B\x0A");              // place 1's year
  // The explicit length is needed because the expected bytes contain zeros; without it the string
  // would end after 0x3B.
  EXPECT_EQ(file.substr(286, 4), std::string("\x3B\0\0\0", 4));  // place 10's second
  EXPECT_EQ(file, FileOf(t));
}

TEST_F(SaveFileTest, WhatTheGameWritesReadsBackTheSame) {
  Table t = FullTable();
  t.scores[3] = 99999999;
  savefile::PutTableInGame(t);
  SaveDataIO(1);
  // The state is replaced between save and load so that equal tables can only come from the file.
  g = GameState{};
  SaveDataIO(0);
  EXPECT_EQ(TableInGame(), t);
}

TEST_F(SaveFileTest, SaveWritesANewFileSyncsItAndPutsItInThePlaceOfTheOld) {
  WriteFile("save.dat", FileOf(Table{}));
  savefile::PutTableInGame(FullTable());
  SaveDataIO(1);
  // The order matters: the new content is synced before it takes over the name, so save.dat never
  // stands for data that has not reached the disk.
  EXPECT_EQ(FileOps(), (std::vector<std::string>{"OpenReplacement save.dat", "SyncFileToDisk", "CommitReplacement save.dat"}));
  EXPECT_EQ(ReadFile("save.dat"), FileOf(FullTable()));
  EXPECT_EQ(FilesBesideTheSave(), std::vector<std::string>{});
}

TEST_F(SaveFileTest, ModesOtherThanLoadAndSaveDoNothing) {
  for (int mode : {-1, 2, 100}) {
    SaveDataIO(mode);
    EXPECT_TRUE(rec::FileCalls().empty()) << "mode " << mode;
  }
  EXPECT_FALSE(FileExists("save.dat"));
}

// ---- Load ----

TEST_F(SaveFileTest, StartUpWithoutAFileCreatesTenEmptyPlaces) {
  StartUp();
  EXPECT_EQ(ReadFile("save.dat"), EmptyFile());
  EXPECT_EQ(TableInGame(), Table{});
  EXPECT_EQ(FilesBesideTheSave(), std::vector<std::string>{});
  // Created once and read back once: the read that failed, the save, the read that worked.
  EXPECT_EQ(FileOps(), (std::vector<std::string>{"fopen_s data.bin rb", "fopen_s save.dat rb", "OpenReplacement save.dat", "SyncFileToDisk",
                                                 "CommitReplacement save.dat", "fopen_s save.dat rb"}));
}

TEST_F(SaveFileTest, ClosingTheWindowDuringTheLoadingScreenStillCreatesAMissingFile) {
  rec::ScriptPendingCounts({11, 11, 10, 9, 9});
  rec::SetPumpHook([](int pump) {
    if (pump == 1) rec::CurrentInput().windowClosed = true;
  });
  EXPECT_EQ(GameMain(nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(ReadFile("save.dat"), EmptyFile());
}

TEST_F(SaveFileTest, AcceptedFilesAndWhatTheyLeaveInTheTable) {
  Table file = FullTable();
  // Filled with non-zero values, so that bytes a load leaves alone can be told from bytes it sets
  // to zero.
  Table before;  // what the table holds when the load starts
  for (int i = 0; i < kRankingPlaces; ++i) before.scores[i] = 7;
  before.dates[0][0] = 0x11111111;

  // A file cut inside the table replaces only the bytes it holds: place 1's score and the low
  // half of place 2's.
  Table cut = before;
  cut.scores[0] = file.scores[0];
  // With the low byte first, the two bytes left of place 2 are its low half: 7 is 0x00000007 and
  // 900 is 0x00000384, so the high half of the one and the low half of the other give 900.
  cut.scores[1] = static_cast<std::int32_t>((static_cast<std::uint32_t>(before.scores[1]) & 0xFFFF0000u) | (static_cast<std::uint32_t>(file.scores[1]) & 0xFFFFu));
  std::string whole = FileOf(file);

  struct Case {
    const char* name;
    std::string bytes;
    Table expected;
  };
  const Case cases[] = {
      {"empty file", "", before},
      {"first bytes of the magic only", "SAVE", before},
      {"magic only", "SAVEQWZ0", before},
      {"magic and version 0x0100", HeaderOf(0x0100), before},
      {"cut after six bytes of the table", whole.substr(0, 16), cut},
      {"version 0x0100", FileOf(file, 0x0100), file},
      {"version 0x0112", FileOf(file, 0x0112), file},
      {"version 0x0113", FileOf(file, 0x0113), file},
      {"more than 290 bytes", whole + std::string(50, '\x55'), file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("save.dat", c.bytes);
    savefile::PutTableInGame(before);
    // Reset before each load, so that the single expected opening belongs to this case alone.
    rec::Reset();
    SaveDataIO(0);
    EXPECT_EQ(TableInGame(), c.expected);
    EXPECT_EQ(ReadFile("save.dat"), c.bytes);  // a load never writes an existing file
    EXPECT_EQ(FileOps(), (std::vector<std::string>{"fopen_s save.dat rb"}));
  }
}

TEST_F(SaveFileTest, ZeroByteFileStaysEmptyUntilTheNextSave) {
  // An empty file counts as present: start-up accepts it and does not create a new one, unlike
  // when save.dat is missing.
  WriteFile("save.dat", "");
  StartUp();
  EXPECT_EQ(TableInGame(), Table{});
  EXPECT_EQ(ReadFile("save.dat").size(), 0u);
  SaveDataIO(1);
  EXPECT_EQ(ReadFile("save.dat"), EmptyFile());
}

TEST_F(SaveFileTest, OlderVersionAndExtraBytesAreRewrittenAsTheCurrentFile) {
  // The load takes the table and ignores the tail; the save then replaces the whole file, so
  // neither the old version number nor the extra bytes can survive.
  WriteFile("save.dat", FileOf(FullTable(), 0x0100) + "trailing bytes");
  SaveDataIO(0);
  SaveDataIO(1);
  EXPECT_EQ(ReadFile("save.dat"), FileOf(FullTable(), 0x0113));
}

TEST_F(SaveFileTest, RejectedFilesEndTheProgramAndStayAsTheyWere) {
  std::string whole = FileOf(FullTable());
  std::string badMagic = whole;
  // Changes the last of the eight magic characters, so a comparison that stops early would let
  // this file through.
  badMagic[7] = '1';
  struct Case {
    const char* name;
    std::string bytes;
  };
  // "SAVX" is as short as the accepted "SAVE" but differs in its fourth byte, so the bytes present
  // must match even when the magic is cut. Versions 0x00FF and 0x0114 lie just outside the
  // accepted range of 0x0100 to 0x0113.
  const Case cases[] = {
      {"wrong magic", badMagic},
      {"short file that differs from the magic", "SAVX"},
      {"version 0x00FF", FileOf(FullTable(), 0x00FF)},
      {"version 0x0114", FileOf(FullTable(), 0x0114)},
      {"version 0xFFFF", FileOf(FullTable(), 0xFFFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("save.dat", c.bytes);
    // The box comes first, with the file still open.
    EXPECT_SAVE_FILE_ERROR(SaveDataIO(0), true);
    EXPECT_EQ(ReadFile("save.dat"), c.bytes);
    EXPECT_EQ(FilesBesideTheSave(), std::vector<std::string>{});
  }
}

TEST_F(SaveFileTest, RejectedFileAtStartUpEndsThePlatform) {
  WriteFile("save.dat", FileOf(FullTable(), 0x0114));
  EXPECT_SAVE_FILE_ERROR(StartUpGame(), true);
}

TEST_F(SaveFileTest, ExistingFileThatCannotBeReadIsAnErrorAndIsNotOverwritten) {
  WriteFile("save.dat", FileOf(FullTable()));
  // A failed opening must not be taken for a missing file, or ten empty places would replace the
  // player's scores.
  rec::FailFileOpen("save.dat", "rb");
  EXPECT_SAVE_FILE_ERROR(SaveDataIO(0), false);
  EXPECT_EQ(ReadFile("save.dat"), FileOf(FullTable()));
  EXPECT_EQ(FilesBesideTheSave(), std::vector<std::string>{});
}

TEST_F(SaveFileTest, CreatedFileThatStillCannotBeReadEndsTheLoadAfterOneRepeat) {
  // Missing, so it is created; the second opening for reading fails too, and there is no third.
  rec::FailFileOpen("save.dat", "rb");
  // Written out without the macro because the expected report also has to end in the count of
  // openings for reading.
  EXPECT_EXIT(
      {
        savefile::ReportWhenDying();
        SaveDataIO(0);
      },
      ::testing::ExitedWithCode(255), savefile::SaveErrorReport(false) + " READS=2");
  EXPECT_EQ(ReadFile("save.dat"), EmptyFile());
}

TEST_F(SaveFileTest, FileThatFailsToReadIsAnError) {
  WriteFile("save.dat", FileOf(FullTable()));
  // Here the opening succeeds and only the reading fails, so the box appears with the file still
  // open.
  rec::FailReads("save.dat");
  EXPECT_SAVE_FILE_ERROR(SaveDataIO(0), true);
  EXPECT_EQ(ReadFile("save.dat"), FileOf(FullTable()));
}

TEST_F(SaveFileTest, FolderInThePlaceOfTheFileIsAnErrorAndStays) {
  // Not opened at all (the platform takes only regular files), so not created either.
  ASSERT_TRUE(std::filesystem::create_directory("save.dat"));
  EXPECT_SAVE_FILE_ERROR(SaveDataIO(0), false);
  EXPECT_TRUE(std::filesystem::is_empty("save.dat"));
  EXPECT_EQ(FilesBesideTheSave(), std::vector<std::string>{});
}

TEST_F(SaveFileTest, FailedCreationDuringTheLoadIsAnErrorWithNoFileLeft) {
  rec::FailReplacementOpen();
  EXPECT_SAVE_FILE_ERROR(SaveDataIO(0), false);
  EXPECT_FALSE(FileExists("save.dat"));
  EXPECT_EQ(FilesBesideTheSave(), std::vector<std::string>{});
}

// ---- Save failures ----

TEST_F(SaveFileTest, FailedSaveLeavesTheOldFileWholeAndShowsTheError) {
  struct Case {
    const char* name;
    void (*inject)();
    bool openDuringBox;  // the temporary file is still open when the failure comes before its close
  };
  // The cases follow the steps of a save: open, write, sync, commit. For the full disk, false
  // means only that no descriptor carries a save file's name; SaveFileIsOpen compares link names,
  // and one on /dev/full would not match.
  const Case cases[] = {
      {"new file cannot be opened", [] { rec::FailReplacementOpen(); }, false},
      {"disk full: the writes and the flush fail", [] { rec::RedirectWritesTo("/dev/full"); }, false},
      {"sync fails", [] { rec::FailSync(); }, true},
      {"commit fails", [] { rec::FailCommit(); }, false},
  };
  const std::string old = FileOf(FullTable());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("save.dat", old);
    rec::Reset();
    // The load comes before the injected failure, so the table holds the old scores and only the
    // save can fail. A score of 5000 beats the top entry of 1000, so RecordScore has to save.
    SaveDataIO(0);
    c.inject();
    EXPECT_SAVE_FILE_ERROR(
        {
          g.score = 5000;
          RecordScore();
        },
        c.openDuringBox);
    EXPECT_EQ(ReadFile("save.dat"), old);
    EXPECT_EQ(FilesBesideTheSave(), std::vector<std::string>{});
  }
}

TEST_F(SaveFileTest, FileDeletedWhileTheGameRunsIsRecreatedWholeByTheNextSave) {
  WriteFile("save.dat", FileOf(FullTable()));
  StartUp();
  ASSERT_TRUE(std::filesystem::remove("save.dat"));
  g.score = 5000;
  RecordScore();
  Table expected = FullTable();
  // Runs from the bottom up so that each row is copied before it is overwritten; the last score,
  // 100, drops out.
  for (int i = 9; i > 0; --i) {
    expected.scores[i] = expected.scores[i - 1];
    std::memcpy(expected.dates[i], expected.dates[i - 1], sizeof expected.dates[i]);
  }
  expected.scores[0] = 5000;
  const std::int32_t clock[6] = {2026, 12, 18, 21, 30, 15};  // the recording platform's clock
  std::memcpy(expected.dates[0], clock, sizeof clock);
  EXPECT_EQ(ReadFile("save.dat"), FileOf(expected));
}

// ---- Score entry ----

TEST_F(SaveFileTest, RecordScoreFindsThePlaceBelowEqualScoresAndMovesDatesAlong) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> scores;  // the rest empty
    std::int32_t score;
    int place;  // -1: enters nowhere
  };
  // A score enters at the first place holding a strictly smaller one. With 900, 700, 500, 500, 300
  // a new 500 passes both equals and takes index 4, moving 300 to index 5. Empty places hold 0, so
  // a score of 0 never enters.
  const Case cases[] = {
      {"equal scores: below the older ones", {900, 700, 500, 500, 300}, 500, 4},
      {"above every entry of a full table", {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}, 5000, 0},
      {"just above the tenth", {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}, 101, 9},
      {"into an empty place", {900, 700}, 1, 2},
      {"equal to the tenth of a full table", {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}, 100, -1},
      {"below the tenth of a full table", {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}, 99, -1},
      {"zero into an empty table", {}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec::Reset();
    // Removes the file the previous case may have saved, since the cases that enter nowhere expect
    // none to exist.
    std::remove("save.dat");
    Table before;
    for (std::size_t i = 0; i < c.scores.size(); ++i) {
      before.scores[i] = c.scores[i];
      // Gives every date field its own value, 201 to 206 for index 2, so a row that moves without
      // its score is noticed.
      for (int f = 0; f < 6; ++f) before.dates[i][f] = static_cast<std::int32_t>(100 * i + f + 1);
    }
    savefile::PutTableInGame(before);
    g.score = c.score;
    // The third field is the day of the week, so the 3 is dropped and the 4 is the day.
    rec::SetClock(LocalClock{2031, 2, 3, 4, 5, 6, 7, 890});
    RecordScore();

    if (c.place < 0) {
      EXPECT_EQ(TableInGame(), before);
      EXPECT_TRUE(rec::FileCalls().empty());  // nothing written
      EXPECT_EQ(rec::CountOf("ReadLocalClock"), 0);
      EXPECT_FALSE(FileExists("save.dat"));
      continue;
    }
    Table expected = before;
    for (int i = 9; i > c.place; --i) {
      expected.scores[i] = before.scores[i - 1];
      std::memcpy(expected.dates[i], before.dates[i - 1], sizeof expected.dates[i]);
    }
    expected.scores[c.place] = c.score;
    // Year, month, day, hour, minute, second: the day of the week and the milliseconds dropped.
    const std::int32_t date[6] = {2031, 2, 4, 5, 6, 7};
    std::memcpy(expected.dates[c.place], date, sizeof date);
    EXPECT_EQ(TableInGame(), expected);
    EXPECT_EQ(rec::CountOf("ReadLocalClock"), 1);
    EXPECT_EQ(ReadFile("save.dat"), FileOf(expected));
  }
}

TEST_F(SaveFileTest, ClockFieldsAreWidenedUnsigned) {
  // 65535 is the largest 16-bit value; widened as a signed number the year would become -1.
  rec::SetClock(LocalClock{65535, 12, 6, 31, 23, 59, 59, 999});
  g.score = 1;
  RecordScore();
  const std::int32_t date[6] = {65535, 12, 31, 23, 59, 59};
  EXPECT_EQ(std::vector<std::int32_t>(g.rankDates[0], g.rankDates[0] + 6), std::vector<std::int32_t>(date, date + 6));
}

TEST_F(SaveFileTest, FinishingTheLastStageEntersTheScoreInTheFile) {
  StartUpToIdleTitle();
  // As the stage-clear button after stage 6 leaves it: fading out to the ranking.
  g.scene = PlayToRanking;
  g.stage = 6;
  g.score = 123456;
  g.shownScore = 123456;
  g.fade = FadeOut;
  g.fadeAlpha = 0;
  // Stops as soon as the scene changes; the limit of 60 frames keeps a fade that never ends from
  // hanging the test.
  for (int i = 0; i < 60 && g.scene == PlayToRanking; ++i) ASSERT_EQ(Frame(), 1);
  EXPECT_EQ(g.scene, Ranking);
  EXPECT_EQ(g.rankScores[0], 123456);
  // 123456 is 0x0001E240, stored as 40 E2 01 00. The s suffix keeps the final zero byte, which a
  // plain literal would lose in the comparison.
  EXPECT_EQ(ReadFile("save.dat").substr(10, 4), "\x40\xE2\x01\x00"s);
}

}  // namespace

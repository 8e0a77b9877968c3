/*
 * Checks that saves survive a crash, using a file system that forgets on restart() whatever was
 * not synced. The first group pins down that model: bytes need a sync of their file, while names,
 * renames and new folders need a sync of the folder that holds them. The second group relies on it
 * and runs real saves through the model, expecting the old file or the new one whole. Those
 * results mean something only while the first group passes.
 */
#include "data/FileSystem.h"
#include "data/NewsData.h"
#include "data/TableFile.h"

#include "support/CrashingFileSystem.h"
#include "support/ScheduleBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace qb::test {
namespace {

// ---- the crashing file system keeps only what was synced ----

TEST(CrashingFileSystem, BytesNotSyncedAreLost)
{
    CrashingFileSystem files;
    files.putDurable("news", "old");
    auto file = files.create("news");
    // The file itself is never synced here, only its folder. The name was durable before, so after
    // the restart it leads to the old bytes again.
    file->write("new", 3);
    file->close();
    files.syncFolder("");
    files.restart();
    EXPECT_EQ(files.contents("news"), "old") << "the truncation and the bytes never reached the disk";
}

TEST(CrashingFileSystem, ANameNotSyncedInItsFolderIsLost)
{
    CrashingFileSystem files;
    auto file = files.create("range");
    file->write("abc", 3);
    // This makes the bytes durable but not the name, and without the name the file is gone:
    // nullopt, not an empty text.
    file->sync();
    files.restart();
    EXPECT_EQ(files.contents("range"), std::nullopt);
}

TEST(CrashingFileSystem, ARenameNotSyncedInItsFolderIsUndone)
{
    CrashingFileSystem files;
    files.putDurable("name", "old");
    files.putDurable("name.$$$", "new");
    // The rename shows at once to the running program, but without a folder sync the restart
    // brings back both names with their former contents.
    files.rename("name.$$$", "name");
    EXPECT_EQ(files.contents("name"), "new");
    files.restart();
    EXPECT_EQ(files.contents("name"), "old");
    EXPECT_EQ(files.contents("name.$$$"), "new");
}

TEST(CrashingFileSystem, ASyncedNameWithBytesNeverSyncedIsEmpty)
{
    CrashingFileSystem files;
    auto file = files.create("news");
    file->write("abc", 3);
    // The opposite of a lost name: the folder sync keeps the entry while the bytes are lost, so
    // the file exists and is empty.
    files.syncFolder("");
    files.restart();
    EXPECT_EQ(files.contents("news"), "");
}

TEST(CrashingFileSystem, AFolderNotSyncedInItsParentGoesWithWhatItHolds)
{
    CrashingFileSystem files;
    files.createFolder("out");
    files.writeWhole("out/news", "n");
    files.restart();
    EXPECT_EQ(files.names(), std::vector<std::string> {});

    files.createFolder("out");
    // Once the root is synced the folder's own name is durable, and writeWhole then takes care of
    // the file inside it. In the first half this sync was left out, so the folder vanished
    // together with a file that had been written completely.
    files.syncFolder("");
    files.writeWhole("out/news", "n");
    files.restart();
    EXPECT_EQ(files.names(), (std::vector<std::string> { "out/", "out/news" }));
}

TEST(CrashingFileSystem, ACrashPointFreezesTheDisk)
{
    CrashingFileSystem files;
    // One operation still counts: createFolder uses it up, and the sync that would have made the
    // folder durable comes too late.
    files.crashAfterOperations(1);
    files.createFolder("a");
    files.syncFolder("");
    files.restart();
    EXPECT_FALSE(files.exists("a")) << "the folder sync came after the crash";
}

// ---- saves survive a crash at any step ----

TEST(CrashSafety, AWholeFileReplacementLeavesTheOldFileOrTheNew)
{
    // The helper describes what went wrong as text, so an empty string means that no problem was
    // found.
    EXPECT_EQ(crashSafetyProblem("range", "old range bytes",
                  [](CrashingFileSystem& files) { files.writeWhole("range", "new range bytes, longer"); }),
        "");
}

TEST(CrashSafety, AReplacementInAFolderSyncsThatFolder)
{
    CrashingFileSystem files;
    files.putDurableFolder("out");
    files.putDurable("out/news", "old");
    files.writeWhole("out/news", "new");
    files.restart();
    EXPECT_EQ(files.contents("out/news"), "new");
}

TEST(CrashSafety, ASavedTableFileLeavesTheOldFileOrTheNew)
{
    const std::string problem = crashSafetyProblem("MESS.CSV",
        "\"PK\",\"StartPK\",\"Message\",\"Date\",\"Type\",\"SortX\",\"DayFlag\",\r\n",
        [](CrashingFileSystem& files) {
            // The table is built inside the callback, so a call does not depend on what an earlier
            // one left in memory. The old file holds only a header line, the new one also a
            // message.
            NewsData data;
            data.openAll();
            addMessage(data.MessTable, 36770.0, EconomicMessage, "Grain is cheap");
            SavePersistent(data.MessTable, files);
        });
    EXPECT_EQ(problem, "");
}

} // namespace
} // namespace qb::test

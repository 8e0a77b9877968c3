/*
 * Checks whole-file replacement and the file system that works on the real disk. A replacement
 * writes a temporary beside the target and renames it over the target, so a failure at any tested
 * step has to leave the old file and no temporary. An in-memory disk wrapped in a fault injector
 * provokes those failures, and a temporary folder serves the tests of path resolution and folder
 * creation. The error types matter as well: a failed rename is told apart from a failed write, yet
 * both are caught as FileError.
 */
#include "data/FileSystem.h"
#include "data/TableError.h"

#include "support/FileBytes.h"
#include "support/MemoryFileSystem.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// One family for every failure, so a command boundary catches them all and nothing else.
static_assert(
    std::is_base_of_v<Error,
        FileError> && std::is_base_of_v<FileError, FileReplaceError> && std::is_base_of_v<Error, TableError>);

// Tests compare the complete list of names, so a temporary left behind shows up as an extra entry.
std::vector<std::string> namesIn(const fakes::MemoryFileSystem& files)
{
    std::vector<std::string> names;
    for (const auto& entry : files.files)
        names.push_back(entry.first);
    return names;
}

// ---- a whole-file replacement ----

TEST(FileReplacement, ReplacesTheFileAndLeavesNoTemporary)
{
    fakes::MemoryFileSystem memory;
    memory.files["range"] = "old";
    fakes::FaultyFileSystem files(memory);

    files.writeWhole("range", "new bytes");

    EXPECT_EQ(namesIn(memory), std::vector<std::string> { "range" });
    EXPECT_EQ(memory.files["range"], "new bytes");
    // Exactly one rename, and its target is the real name. A direct overwrite would give the same
    // bytes but leave this list empty.
    EXPECT_EQ(files.renamedTo, std::vector<std::string> { "range" })
        << "written beside it, then renamed over it";
}

TEST(FileReplacement, TheTemporaryTakesTheExtensionOfTheTableFilesBackups)
{
    // The temporary's extension replaces the present one instead of being added to it, so MESS.CSV
    // gives MESS.$$$, while a name without an extension simply gains one. The folder stays the
    // same.
    EXPECT_EQ(FileReplacement::temporaryFor("news"), fs::path("news.$$$"));
    EXPECT_EQ(FileReplacement::temporaryFor("out/MESS.CSV"), fs::path("out/MESS.$$$"));
}

// One way to make a replacement fail, with a part of the message it must produce. The fault is set
// through a plain function pointer, so the lambdas cannot capture anything. The name becomes part
// of the test's name, where GoogleTest accepts only letters, digits and underscores.
struct FailureCase {
    const char* name;
    void (*breakIt)(fakes::FaultyFileSystem&);
    const char* reason;
};

class FileReplacementFailure : public ::testing::TestWithParam<FailureCase> { };

TEST_P(FileReplacementFailure, KeepsTheOldFileAndRemovesTheTemporary)
{
    fakes::MemoryFileSystem memory;
    memory.files["name"] = "old";
    fakes::FaultyFileSystem files(memory);
    // The old file was put straight into the memory disk, so the fault can only strike the
    // replacement.
    GetParam().breakIt(files);

    try {
        // A hundred bytes go past the limit of 10 in the DiskFull case, so the write fails with
        // the temporary already begun.
        files.writeWhole("name", std::string(100, 'x'));
        FAIL() << "the failure was not reported";
    } catch (const FileError& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().reason));
    }

    EXPECT_EQ(namesIn(memory), std::vector<std::string> { "name" });
    EXPECT_EQ(memory.files["name"], "old");
}

// The cases cover creating the temporary, writing it and renaming it. Any new step in the
// replacement that can fail needs a case of its own here.
INSTANTIATE_TEST_SUITE_P(Steps, FileReplacementFailure,
    ::testing::Values(FailureCase { "DiskFull", [](fakes::FaultyFileSystem& f) { f.failWriteAfter = 10; },
                          "No space left" },
        FailureCase { "RenameRefused", [](fakes::FaultyFileSystem& f) { f.failRename = true; }, "busy" },
        FailureCase { "CreateRefused",
            [](fakes::FaultyFileSystem& f) { f.refuseCreate = [](const fs::path&) { return true; }; },
            "Permission denied" }),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(FileReplacement, AFailedRenameIsToldApartFromAFailedWrite)
{
    fakes::MemoryFileSystem memory;
    fakes::FaultyFileSystem files(memory);
    files.failRename = true;
    EXPECT_THROW(files.writeWhole("news", "x"), FileReplaceError);
    files.failRename = false;
    // With a limit of zero the write fails at once. The rename fault was cleared first, so it
    // cannot be the cause of this error. The handlers below must keep their order, because
    // FileReplaceError derives from FileError and would otherwise be caught by the broader one.
    files.failWriteAfter = 0;
    try {
        files.writeWhole("news", "x");
        FAIL();
    } catch (const FileReplaceError&) {
        FAIL() << "a write failure is no rename failure";
    } catch (const FileError&) {
    }
}

TEST(FileReplacement, AWriterThatThrowsLeavesNothingBehind)
{
    fakes::MemoryFileSystem files;
    // An exception from the callback has to come out with its own type, not turned into a
    // FileError, and the four bytes already written must go with the temporary.
    EXPECT_THROW(files.writeWhole("news",
                     [](WritableFile& file) {
                         file.write("half", 4);
                         throw std::runtime_error("the walk failed");
                     }),
        std::runtime_error);
    EXPECT_TRUE(files.files.empty());
}

// ---- the disk, with a root folder ----

TEST(LocalFileSystem, RelativeNamesResolveInTheRootAndTheCurrentFolderStays)
{
    TempFolder root;
    // Taken before any work so the test can show that names are resolved by joining them to the
    // root, not by changing the process-wide current folder.
    const fs::path before = fs::current_path();
    LocalFileSystem files(root.path());

    files.writeWhole("range", "abc");
    files.createFolder("out");
    files.writeWhole("out/news", "n");
    files.rename("range", "range2");

    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(files.root(), root.path());
    EXPECT_EQ(fileBytes(root / "range2"), "abc");
    EXPECT_EQ(fileBytes(root / "out/news"), "n");
    EXPECT_TRUE(files.exists("out/news"));
    EXPECT_EQ(files.readWhole("range2"), "abc");
    // The listing goes into subfolders, so it would also reveal a temporary left in out, and it
    // shows that the old name range is gone.
    EXPECT_EQ(folderListing(root.path()), (std::vector<std::string> { "out", "out/news", "range2" }));
    EXPECT_EQ(files.resolve(root / "x"), root / "x") << "an absolute name stays as it is";
}

TEST(LocalFileSystem, WithoutARootNamesAreTakenInTheCurrentFolder)
{
    LocalFileSystem files;
    EXPECT_EQ(files.root(), fs::current_path());
    // A relative name stays relative here and is left to the operating system to resolve, while
    // with a root it is joined to that root.
    EXPECT_EQ(files.resolve("news"), fs::path("news"));
}

TEST(LocalFileSystem, FolderCreation)
{
    TempFolder root;
    LocalFileSystem files(root.path());

    // The result says whether the folder was made by this call. An existing folder is no error,
    // but a plain file in its place or a missing parent throws. createFolders makes the missing
    // parents too.
    EXPECT_TRUE(files.createFolder("a"));
    EXPECT_FALSE(files.createFolder("a")) << "a folder that is there already";
    files.createFolders("b/c/d");
    EXPECT_TRUE(fs::is_directory(root / "b/c/d"));
    files.createFolders(root / "b/c/e");
    EXPECT_TRUE(fs::is_directory(root / "b/c/e"));

    writeFileBytes(root / "plain", "x");
    EXPECT_THROW(files.createFolder("plain"), FileError);
    try {
        files.createFolder("missing/child");
        FAIL();
    } catch (const FileError& error) {
        EXPECT_THAT(error.what(), HasSubstr((root / "missing/child").string())) << "names the full path";
        EXPECT_THAT(error.what(), HasSubstr("No such file or directory"));
    }
}

TEST(LocalFileSystem, AFolderInTheFilesPlaceIsAFailedReplacement)
{
    TempFolder root;
    LocalFileSystem files(root.path());
    // A file cannot be renamed over a folder, so the temporary is written in full and the failure
    // comes at the last step. That is why FileReplaceError is expected, and the temporary must
    // still be removed.
    fs::create_directory(root / "news");
    EXPECT_THROW(files.writeWhole("news", "x"), FileReplaceError);
    EXPECT_EQ(folderListing(root.path()), std::vector<std::string> { "news" }) << "no temporary left";
}

} // namespace
} // namespace qb::test

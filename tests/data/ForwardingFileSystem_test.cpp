/*
 * Checks that a file system which forwards to another one passes on each call with its arguments
 * and returns the answer it gets. A recording target logs a line per call, and a table pairs each
 * call with the log it should leave. The table is run through the plain forwarder and then through
 * three wrappers, so a wrapper is held to the same expectations as the forwarder. Whether the
 * returned file is the target's own object is checked for the plain forwarder alone.
 */
#include "data/ChangeJournal.h"
#include "data/ForwardingFileSystem.h"
#include "data/ReadProgress.h"
#include "support/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qb {
namespace {

// Answers every call with a value of its own and writes down what it was asked.
class RecordingFileSystem : public FileSystem {
public:
    // In order of arrival. The tests compare the whole list, so an extra, lost or reordered call
    // fails as well as a wrong argument.
    std::vector<std::string> calls;
    // Not owned: the caller gets the file, and this address is good only for comparing while that
    // file lives.
    WritableFile* lastCreated = nullptr;
    ReadableFile* lastOpened = nullptr;

    std::unique_ptr<WritableFile> create(const std::filesystem::path& path) override
    {
        calls.push_back("create " + path.string());
        auto file = std::make_unique<NoFile>();
        lastCreated = file.get();
        return file;
    }
    std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) override
    {
        calls.push_back("openRead " + path.string());
        auto file = std::make_unique<EmptyFile>();
        lastOpened = file.get();
        return file;
    }
    bool exists(const std::filesystem::path& path) override
    {
        calls.push_back("exists " + path.string());
        // The answer depends on the path, so a forwarder that returned a constant would be caught
        // by one of the two questions in the table.
        return path == "there";
    }
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        calls.push_back("rename " + from.string() + " " + to.string());
    }
    void remove(const std::filesystem::path& path) override { calls.push_back("remove " + path.string()); }
    void syncFolder(const std::filesystem::path& folder) override
    {
        calls.push_back("syncFolder " + folder.string());
    }
    bool createFolder(const std::filesystem::path& folder) override
    {
        calls.push_back("createFolder " + folder.string());
        return folder == "new";
    }
    std::time_t now() override
    {
        calls.push_back("now");
        // A fixed moment, so an answer taken from the real clock, or a zero, would differ.
        return 977'000'000;
    }

private:
    class NoFile : public WritableFile {
    public:
        void write(const char*, std::size_t) override { }
        void sync() override { }
        void close() override { }
    };
    class EmptyFile : public ReadableFile {
    public:
        std::size_t read(char*, std::size_t) override { return 0; }
    };
};

struct Call {
    const char* name;
    std::function<void(FileSystem&)> make; // calls and checks the answer
    std::vector<std::string> expected;
};

const std::vector<Call>& everyCall()
{
    // Built once and shared by both tests. That works because the lambdas capture nothing and get
    // their file system as an argument.
    static const std::vector<Call> calls {
        { "create",
            [](FileSystem& files) {
                // A wrapper may wrap the file; the bare forwarder hands over the target's own.
                EXPECT_NE(files.create("MESS.$$$"), nullptr);
            },
            { "create MESS.$$$" } },
        { "openRead", [](FileSystem& files) { EXPECT_NE(files.openRead("ACTS.CSV"), nullptr); },
            { "openRead ACTS.CSV" } },
        { "exists",
            [](FileSystem& files) {
                EXPECT_TRUE(files.exists("there"));
                EXPECT_FALSE(files.exists("gone"));
            },
            { "exists there", "exists gone" } },
        { "rename", [](FileSystem& files) { files.rename("range.$$$", "range"); },
            { "rename range.$$$ range" } },
        { "remove", [](FileSystem& files) { files.remove("news"); }, { "remove news" } },
        { "syncFolder", [](FileSystem& files) { files.syncFolder("out"); }, { "syncFolder out" } },
        { "createFolder",
            [](FileSystem& files) {
                // Asks for both answers, so the result has to come from the target; each question
                // leaves its own line in the log.
                EXPECT_TRUE(files.createFolder("new"));
                EXPECT_FALSE(files.createFolder("old"));
            },
            { "createFolder new", "createFolder old" } },
        { "now", [](FileSystem& files) { EXPECT_EQ(files.now(), 977'000'000); }, { "now" } },
    };
    return calls;
}

TEST(ForwardingFileSystem, PassesEveryCallAndItsAnswerToTheTarget)
{
    for (const Call& call : everyCall()) {
        SCOPED_TRACE(call.name);
        // A fresh target for each call, or the log would still hold the lines of the calls before.
        RecordingFileSystem target;
        ForwardingFileSystem files(target);
        call.make(files);
        EXPECT_EQ(target.calls, call.expected);
    }
}

TEST(ForwardingFileSystem, HandsOverTheTargetsOwnFiles)
{
    RecordingFileSystem target;
    ForwardingFileSystem files(target);
    // The returned temporary lives until the whole expectation is evaluated, so the address
    // compared is that of a live object.
    EXPECT_EQ(files.create("a").get(), target.lastCreated);
    EXPECT_EQ(files.openRead("b").get(), target.lastOpened);
}

// The wrappers change one or two calls; every other one still reaches the disk beneath unchanged.
TEST(ForwardingFileSystem, EveryWrapperPassesOnTheCallsItDoesNotChange)
{
    // The journal writes to a folder of its own, which keeps its file calls out of the recording
    // target's log.
    fakes::MemoryFileSystem journalFolder;
    ChangeJournal journal(journalFolder, "journal", JournalHeader { "/work", 0, { "range" }, {} });
    // Factories rather than finished wrappers, because each call in the table needs a wrapper
    // around a new target.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<FileSystem>(FileSystem&)>>>
        wrappers {
            { "read progress",
                [](FileSystem& target) {
                    return std::make_unique<ReadProgressFileSystem>(
                        target, nullptr, [](const std::filesystem::path&, std::uint64_t, std::uint64_t) {});
                } },
            { "faults",
                [](FileSystem& target) { return std::make_unique<fakes::FaultyFileSystem>(target); } },
            { "save recording",
                [&journal](FileSystem& target) {
                    return std::make_unique<SaveRecordingFileSystem>(target, journal);
                } },
        };
    for (const auto& [wrapperName, wrap] : wrappers) {
        for (const Call& call : everyCall()) {
            SCOPED_TRACE(std::string(wrapperName) + ": " + call.name);
            RecordingFileSystem target;
            // Declared after the target and so destroyed first: a wrapper never outlives what it
            // refers to.
            const auto files = wrap(target);
            call.make(*files);
            EXPECT_EQ(target.calls, call.expected);
        }
    }
}

} // namespace
} // namespace qb

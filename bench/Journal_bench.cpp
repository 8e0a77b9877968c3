// The change journal and undo: a stored change with its record synced, the recovery of a long journal,
// and undo and redo of a copy with many actions in a large schedule.
#include "ScheduleFixture.h"
#include "data/ChangeJournal.h"
#include "data/Recovery.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

using namespace qb;
using namespace qb::bench;

namespace {

JournalHeader headerOf(NewsData& data)
{
    JournalHeader header;
    header.workingFolder = "/bench";
    header.files = journalledFiles(data.history);
    for (const std::string& file : header.files)
        header.base.push_back(fingerprintOf(FileSystem::local(), file));
    return header;
}

// Median and 99th percentile of the timed samples, in microseconds.
void reportSpread(benchmark::State& state, std::vector<double>& samples)
{
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return;
    state.counters["median_us"] = samples[samples.size() / 2] * 1e6;
    state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)] * 1e6;
}

// One message text stored through the table, as a grid edit is, with its record synced to this disk.
void BM_StoredChangeWithSyncedRecord(benchmark::State& state)
{
    OpenSchedule schedule({ .messages = static_cast<int>(state.range(0)) });
    const InFolder inside(schedule.folder.path());
    ChangeJournal journal(
        FileSystem::local(), schedule.folder.path() / "state" / "journal.qbj", headerOf(schedule.data));
    schedule.data.history.setJournal(&journal);
    Table& messages = schedule.data.MessTable;
    std::vector<double> samples;
    long n = 0;
    for (auto _ : state) {
        messages.moveTo(static_cast<std::size_t>(n * 7919 % static_cast<long>(messages.rowCount())));
        const auto started = std::chrono::steady_clock::now();
        messages.edit();
        messages.setString(MessFields::Message, "edited " + std::to_string(n++));
        messages.post(); // a step of its own: journalled and synced before it returns
        const double took = seconds(std::chrono::steady_clock::now() - started);
        state.SetIterationTime(took);
        samples.push_back(took);
    }
    schedule.data.history.setJournal(nullptr);
    reportSpread(state, samples);
}
BENCHMARK(BM_StoredChangeWithSyncedRecord)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// The next start: reading a journal of 100,000 changes and replaying them onto the tables as loaded.
void BM_Recover100000Changes(benchmark::State& state)
{
    OpenSchedule schedule({ .messages = 100000 });
    const InFolder inside(schedule.folder.path());
    const auto path = schedule.folder.path() / "state" / "journal.qbj";
    std::vector<std::vector<Value>> before;
    {
        ChangeJournal journal(FileSystem::local(), path, headerOf(schedule.data));
        schedule.data.history.setJournal(&journal);
        Table& messages = schedule.data.MessTable;
        const ScopeGuard step = editStep(schedule.data.history, "bench", false);
        for (int n = 0; n < 100000; ++n) {
            messages.moveTo(static_cast<std::size_t>(n * 7919 % static_cast<int>(messages.rowCount())));
            messages.edit();
            messages.setString(MessFields::Message, "recovered " + std::to_string(n));
            messages.post();
        }
        schedule.data.history.setJournal(nullptr);
    }
    std::unique_ptr<NewsData> fresh;
    for (auto _ : state) {
        state.PauseTiming();
        fresh = std::make_unique<NewsData>(); // the tables as the next start loads them
        fresh->openAll([](Table& table) { LoadPersistent(table); });
        state.ResumeTiming();
        const JournalContents contents = readJournal(FileSystem::local(), path);
        const RecoveryResult result = recoverTables(fresh->history, contents, FileSystem::local());
        std::size_t recovered = 0;
        for (const JournalCommand& command : result.applied)
            recovered += command.changes.size();
        if (recovered != 100000)
            state.SkipWithError("not every change was recovered");
    }
}
BENCHMARK(BM_Recover100000Changes)->Iterations(3)->Unit(benchmark::kMillisecond);

// The next start after copies of a message with 50 actions made in the window: 1,961 copies (a message and
// its 50 actions each, 100,061 changes with the 50 actions made first) replayed onto a schedule of 10,000 or
// 200,000 messages as loaded, the period covering it as the window's does.
void BM_RecoverCopiesWith50Actions(benchmark::State& state)
{
    constexpr std::size_t wanted = 100000;
    const ScheduleSize size { .messages = static_cast<int>(state.range(0)) };
    OpenSchedule schedule(size);
    const InFolder inside(schedule.folder.path());
    const auto path = schedule.folder.path() / "state" / "journal.qbj";
    NewsData& data = schedule.data;
    Table& messages = data.MessTable;
    messages.moveTo(messages.rowCount() / 2);
    while (messages.asInteger(MessFields::Type) == HintOfTheDay)
        messages.next();
    const Value source = messages.value(MessFields::PK);
    // The 50 actions are journalled too, ahead of the copies.
    std::size_t journalled = 0;
    {
        ChangeJournal journal(FileSystem::local(), path, headerOf(data));
        data.history.setJournal(&journal);
        data.ActionTable.refresh();
        while (data.ActionTable.GetRecordCount() < 50) {
            data.ActionTable.insert();
            data.ActionTable.set(ActionFields::PKMess, source);
            data.ActionTable.setInteger(ActionFields::PKAct, 1);
            data.ActionTable.post();
            ++journalled;
        }
        while (journalled < wanted) {
            const auto sourceAt = messages.findByKey(MessFields::PK, source);
            messages.moveTo(*sourceAt);
            schedule.commands.CopyMessClick();
            journalled += 51;
        }
        data.history.setJournal(nullptr);
    }
    // The tables as the next start loads them, with the grids and the preview bound as in the window.
    struct Fresh {
        NewsData data;
        CountingPreview view;
        MessagePreview hub { data, view };
        std::unique_ptr<TableModel> messages;
        std::unique_ptr<TableModel> actions;
    };
    std::unique_ptr<Fresh> fresh;
    for (auto _ : state) {
        state.PauseTiming();
        fresh.reset();
        fresh = std::make_unique<Fresh>();
        fresh->data.openAll([](Table& table) { LoadPersistent(table); });
        fresh->data.setPeriod(BigScheduleFirstDay, BigScheduleFirstDay + scheduleDays(size) - 1);
        fresh->messages = std::make_unique<TableModel>(fresh->data.MessSource, messageColumns());
        fresh->actions = std::make_unique<TableModel>(fresh->data.ActionSource, actionColumns());
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        const JournalContents contents = readJournal(FileSystem::local(), path);
        const auto read = std::chrono::steady_clock::now();
        const RecoveryResult result = recoverTables(fresh->data.history, contents, FileSystem::local());
        state.counters["read_ms"] = seconds(read - started) * 1e3;
        state.counters["replay_ms"] = seconds(std::chrono::steady_clock::now() - read) * 1e3;
        std::size_t recovered = 0;
        for (const JournalCommand& command : result.applied)
            recovered += command.changes.size();
        state.counters["changes"] = static_cast<double>(recovered);
        if (recovered != contents.changeCount() || recovered < wanted || !result.problems.empty())
            state.SkipWithError("not every change was recovered");
    }
}
BENCHMARK(BM_RecoverCopiesWith50Actions)
    ->Arg(10000)
    ->Arg(200000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The text of an open cell editor written as a draft record and synced, as the typing journal does at
// most once a second while the editor types: the keys wait for it on the window's thread.
void BM_DraftRecordSynced(benchmark::State& state)
{
    OpenSchedule schedule({ .messages = 1000 });
    const InFolder inside(schedule.folder.path());
    ChangeJournal journal(
        FileSystem::local(), schedule.folder.path() / "state" / "journal.qbj", headerOf(schedule.data));
    JournalDraft draft;
    draft.key = Value { 1 };
    draft.field = MessFields::Message;
    draft.where = "the message of 03.09.2000";
    std::vector<double> samples;
    long n = 0;
    for (auto _ : state) {
        // A message of a few hundred characters, as long as the field holds.
        draft.text = std::string(static_cast<std::size_t>(200 + n % 50), 'x') + std::to_string(n);
        ++n;
        const auto started = std::chrono::steady_clock::now();
        journal.draftTyped(draft);
        const double took = seconds(std::chrono::steady_clock::now() - started);
        state.SetIterationTime(took);
        samples.push_back(took);
    }
    reportSpread(state, samples);
}
BENCHMARK(BM_DraftRecordSynced)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// The next start reading a journal of 1,000 commands followed by 64 MiB of random bytes, as a disk
// fault may leave: the search for a record past the damage goes once over the tail.
void BM_ReadJournalWith64MiBJunkTail(benchmark::State& state)
{
    const ScratchFolder folder("quillbox-journal-bench");
    const auto path = folder.path() / "journal.qbj";
    {
        JournalHeader header;
        header.workingFolder = "/bench";
        header.files = { "MESS.CSV" };
        header.base = { FileFingerprint {} };
        ChangeJournal journal(FileSystem::local(), path, header);
        RowChange change;
        change.kind = RowChangeKind::Insert;
        for (int n = 0; n < 1000; ++n) {
            change.after = { Value { n }, Value { std::string("message ") + std::to_string(n) } };
            journal.beginCommand("Insert Message");
            journal.changeStored(0, change);
            journal.commit();
        }
    }
    {
        std::mt19937_64 random(11);
        std::string junk(64u << 20, '\0');
        for (std::size_t i = 0; i + 8 <= junk.size(); i += 8) {
            const std::uint64_t word = random();
            std::memcpy(junk.data() + i, &word, 8);
        }
        std::ofstream(path, std::ios::binary | std::ios::app) << junk;
    }
    for (auto _ : state) {
        const JournalContents contents = readJournal(FileSystem::local(), path);
        if (contents.commands.size() != 1000 || !contents.loss.any())
            state.SkipWithError("the journal was not read to its damage");
    }
}
BENCHMARK(BM_ReadJournalWith64MiBJunkTail)->Iterations(3)->Unit(benchmark::kMillisecond);

// Undo and redo of a copy of a message with 50 actions: the cost follows the 51 rows, not the schedule.
void BM_UndoRedoCopyWith50Actions(benchmark::State& state)
{
    OpenSchedule schedule({ .messages = static_cast<int>(state.range(0)) });
    NewsData& data = schedule.data;
    Table& messages = data.MessTable;
    messages.moveTo(messages.rowCount() / 2);
    while (messages.asInteger(MessFields::Type) == HintOfTheDay)
        messages.next();
    data.ActionTable.refresh();
    while (data.ActionTable.GetRecordCount() < 50) {
        data.ActionTable.insert();
        data.ActionTable.set(ActionFields::PKMess, messages.value(MessFields::PK));
        data.ActionTable.setInteger(ActionFields::PKAct, 1);
        data.ActionTable.post();
    }
    schedule.commands.CopyMessClick();
    std::vector<double> undos;
    std::vector<double> redos;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        data.history.undo();
        const auto undone = std::chrono::steady_clock::now();
        data.history.redo();
        const auto redone = std::chrono::steady_clock::now();
        undos.push_back(seconds(undone - started));
        redos.push_back(seconds(redone - undone));
        state.SetIterationTime(seconds(redone - started));
    }
    std::sort(undos.begin(), undos.end());
    std::sort(redos.begin(), redos.end());
    state.counters["undo_median_us"] = undos[undos.size() / 2] * 1e6;
    state.counters["redo_median_us"] = redos[redos.size() / 2] * 1e6;
}
BENCHMARK(BM_UndoRedoCopyWith50Actions)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// Closing through the close box: StartPK renumbered over every message, each edit journalled, then synced.
void BM_RenumberStartPKJournalled(benchmark::State& state)
{
    OpenSchedule schedule({ .messages = static_cast<int>(state.range(0)) });
    const InFolder inside(schedule.folder.path());
    {
        // Every StartPK out of place, so that the renumbering changes every row.
        Table& messages = schedule.data.MessTable;
        const ScopeGuard step = editStep(schedule.data.history, "scramble", false);
        messages.setFiltered(false);
        for (messages.first(); !messages.eof(); messages.next()) {
            messages.edit();
            messages.setInteger(MessFields::StartPK, 99);
            messages.post();
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        ChangeJournal journal(
            FileSystem::local(), schedule.folder.path() / "state" / "journal.qbj", headerOf(schedule.data));
        schedule.data.history.setJournal(state.range(1) ? &journal : nullptr);
        state.ResumeTiming();
        schedule.data.RenumberStartPK();
        state.PauseTiming();
        schedule.data.history.setJournal(nullptr);
        schedule.data.setPeriod(BigScheduleFirstDay, BigScheduleFirstDay + 1);
        schedule.data.MessTable.setFiltered(true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RenumberStartPKJournalled)
    ->Args({ 200000, 0 })
    ->Args({ 200000, 1 })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

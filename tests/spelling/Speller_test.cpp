#include "../publish/PublishTesting.h"
#include "publish/PublishSummary.h"
#include "spelling/Dictionaries.h"
#include "spelling/KnownWords.h"
#include "spelling/PeriodSpelling.h"
#include "spelling/Speller.h"
#include "spelling/SpellingLanguage.h"
#include "support/FakeSpellChecker.h"
#include "support/MemoryFileSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace qb::test {
namespace {

using fakes::FaultyFileSystem;
using fakes::MemoryFileSystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The en_US dictionary of Debian's hunspell-en-us, loaded once for every test.
const std::shared_ptr<const SpellChecker>& englishDictionary()
{
    static const auto dictionary = loadDictionary("en_US");
    return dictionary;
}

std::vector<std::string> wordsIn(const std::vector<WordInText>& found)
{
    std::vector<std::string> words;
    for (const WordInText& word : found)
        words.push_back(word.word);
    return words;
}

TEST(WordsOf, TakesRunsOfLettersWithInnerApostrophesAndPassesOverRunsWithDigits)
{
    const struct {
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        { "Grain rose to 40 crowns.", { "Grain", "rose", "to", "crowns" } },
        { "the Zimbit's den, 'quoted' 12th B2 x", { "the", "Zimbit's", "den", "quoted", "x" } },
        { "caf\xE9 M\xFCller na\xEFve \x8Aibenik",
            { "caf\xC3\xA9", "M\xC3\xBCller", "na\xC3\xAFve", "\xC5\xA0ibenik" } },
        { "well-known 3\xD7"
          "4 don\x92t",
            { "well", "known", "don\xE2\x80\x99t" } },
        { "", {} },
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(wordsIn(wordsOf(text)), words) << text;
}

TEST(WordsOf, GivesEachWordsPlaceInTheWindows1252Text)
{
    EXPECT_THAT(
        wordsOf("  caf\xE9, ok"), ElementsAre(WordInText { 2, 4, "caf\xC3\xA9" }, WordInText { 8, 2, "ok" }));
}

TEST(EnglishDictionary, KnowsEnglishAndSuggestsTheCorrection)
{
    const Speller speller(englishDictionary());
    EXPECT_TRUE(speller.isKnown("market"));
    EXPECT_FALSE(speller.isKnown("Harowgate"));
    EXPECT_THAT(wordsIn(speller.misspellings("The markt opens at nine")), ElementsAre("markt"));
    const std::vector<std::string> suggested = speller.suggestions("markt");
    EXPECT_LE(suggested.size(), Speller::MaxSuggestions);
    EXPECT_NE(std::find(suggested.begin(), suggested.end(), "market"), suggested.end());
}

TEST(EnglishDictionary, ChecksAccentedWindows1252WordsWholeAsTheDeviceShowsThem)
{
    // Debian's en_US holds no accented word: "café" is one word it does not know, not "caf" and a
    // stray letter, and the correction offered is the dictionary's "cafe".
    Speller speller(englishDictionary());
    EXPECT_THAT(wordsIn(speller.misspellings("A caf\xE9 for M\xFCller")),
        ElementsAre("caf\xC3\xA9", "M\xC3\xBCller"));
    const std::vector<std::string> suggested = speller.suggestions("caf\xC3\xA9");
    EXPECT_NE(std::find(suggested.begin(), suggested.end(), "cafe"), suggested.end());
    speller.addToKnownWords("caf\xC3\xA9");
    speller.addToKnownWords("M\xC3\xBCller");
    EXPECT_THAT(speller.misspellings("A caf\xE9 for M\xFCller"), IsEmpty());
}

TEST(EnglishDictionary, AMissingLanguageIsADictionaryErrorNamingItAndWhereItWasLooked)
{
    try {
        loadDictionary("xx_XX");
        FAIL() << "no error";
    } catch (const DictionaryError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("\"xx_XX\""));
        EXPECT_THAT(error.what(), ::testing::HasSubstr("/usr/share/hunspell"));
    }
    EXPECT_THROW(loadDictionary("../hunspell/en_US"), DictionaryError);
}

TEST(EnglishDictionary, IsAmongTheInstalledLanguages)
{
    const std::vector<std::string> languages = installedLanguages();
    EXPECT_NE(std::find(languages.begin(), languages.end(), "en_US"), languages.end());
    EXPECT_TRUE(std::is_sorted(languages.begin(), languages.end()));
}

TEST(Speller, SuggestsTheFoldersOwnWordsBeforeTheDictionarysWithinTwoEditsOrOneForAShortWord)
{
    Speller speller(englishDictionary(), KnownWords::parse("Harrowgate\nMirefen\nOre\nA\n"));
    const std::vector<std::string> short_ = speller.suggestions("hss");
    EXPECT_EQ(std::find(short_.begin(), short_.end(), "Ore"), short_.end());
    EXPECT_EQ(std::find(short_.begin(), short_.end(), "A"), short_.end());
    EXPECT_EQ(speller.suggestions("Orr").front(), "Ore");
    const std::vector<std::string> suggested = speller.suggestions("harowgate");
    ASSERT_FALSE(suggested.empty());
    EXPECT_EQ(suggested.front(), "Harrowgate");
    EXPECT_EQ(std::count(suggested.begin(), suggested.end(), "Harrowgate"), 1);
    EXPECT_EQ(std::find(suggested.begin(), suggested.end(), "Mirefen"), suggested.end());
    EXPECT_LE(suggested.size(), Speller::MaxSuggestions);
}

TEST(Speller, WithoutADictionaryFindsNothing)
{
    const Speller speller;
    EXPECT_FALSE(speller.hasDictionary());
    EXPECT_THAT(speller.misspellings("Harowgate markt"), IsEmpty());
    EXPECT_THAT(speller.suggestions("markt"), IsEmpty());
}

TEST(Speller, KnownWordsAndIgnoredWordsAreNotMarked)
{
    Speller speller(englishDictionary(), KnownWords::parse("Harrowgate\n"));
    EXPECT_THAT(
        wordsIn(speller.misspellings("Harrowgate Mirefen Zimbits")), ElementsAre("Mirefen", "Zimbits"));
    EXPECT_TRUE(speller.addToKnownWords("Mirefen"));
    EXPECT_FALSE(speller.addToKnownWords("Mirefen"));
    speller.ignoreInRun("Zimbits");
    EXPECT_THAT(speller.misspellings("Harrowgate Mirefen Zimbits"), IsEmpty());
    EXPECT_THAT(speller.knownWords().words(), ElementsAre("Harrowgate", "Mirefen"));
}

TEST(Speller, AListedWordInLowerCaseIsKnownWithACapitalButNotTheOtherWayRound)
{
    const Speller speller(englishDictionary(), KnownWords::parse("glowberries\nMirefen\n"));
    EXPECT_THAT(wordsIn(speller.misspellings("Glowberries glowberries GLOWBERRIES mirefen Mirefen")),
        ElementsAre("GLOWBERRIES", "mirefen"));
}

class PeriodSpellingTest : public NewsTables { };

TEST_F(PeriodSpellingTest, CatalogueAndParameterNamesAreKnown)
{
    ScheduleBuilder schedule(data);
    schedule.catalogueEntry(0, 1, 0, "Zimbit Census");
    schedule.parameter(3, 7, "Glowberries");
    Speller speller(englishDictionary());
    speller.takeNamesOf(data);
    EXPECT_THAT(wordsIn(speller.misspellings("Zimbit Glowberries Mirefen")), ElementsAre("Mirefen"));
}

TEST_F(PeriodSpellingTest, EachMisspeltWordOfThePeriodIsAProblemWithItsSuggestion)
{
    ScheduleBuilder schedule(data);
    const double day = calendarDay(2001, 11, 3);
    const std::int32_t first = schedule.message(day, 2, "Market day in Harowgate");
    schedule.message(calendarDay(2001, 12, 3), 2, "Harowgate outside the period");
    const std::int32_t second = schedule.message(day + 1, 0, "Harowgate and Harowgate again");
    const Speller speller(englishDictionary(), KnownWords::parse("Harrowgate\n"));

    const std::vector<Problem> problems = findMisspellings(speller, periodTexts(data));
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].kind, ProblemKind::Misspelling);
    EXPECT_EQ(problems[0].day, day);
    EXPECT_EQ(problems[0].messagePK, first);
    EXPECT_EQ(problems[0].excerpt, "Market day in Harowgate");
    EXPECT_EQ(problems[0].description, "spelling: 'Harowgate' \xE2\x80\x94 Harrowgate?");
    EXPECT_EQ(problems[2].messagePK, second);
    EXPECT_FALSE(stopsCreate(ProblemKind::Misspelling));
    EXPECT_FALSE(stopsLocalPreview(ProblemKind::Misspelling));
}

TEST_F(PeriodSpellingTest, TheSummaryBeforePublishingCountsMisspellingsWhichStopNothing)
{
    ScheduleBuilder schedule(data);
    schedule.message(calendarDay(2001, 11, 3), 2, "The markt and the fayre");
    setPeriod(calendarDay(2001, 11, 3), calendarDay(2001, 11, 3));
    PublishSummary summary = createSummary(data, OutputSettings {}, "/tmp");
    ASSERT_EQ(summary.verdict, "No problems.");
    addMisspellings(summary, findMisspellings(Speller(englishDictionary()), periodTexts(data)));
    EXPECT_FALSE(summary.refused);
    EXPECT_EQ(summary.facts.back(), "2 misspelt words (they stop nothing)");
    EXPECT_EQ(summary.verdict, "2 misspelt words; Publish writes the period as it is.");
    ASSERT_EQ(summary.problems.size(), 2u);
    EXPECT_EQ(summary.problems[1].kind, ProblemKind::Misspelling);
}

// The list stays for the whole run, a period's worth of problems: it keeps no room to grow.
TEST_F(PeriodSpellingTest, TheMisspellingsFoundTakeNoMoreRoomThanTheyNeed)
{
    auto dictionary = std::make_shared<fakes::FakeSpellChecker>();
    dictionary->words = { "the" };
    ScheduleBuilder schedule(data);
    for (int day = 1; day <= 5; ++day)
        schedule.message(calendarDay(2001, 11, day), 2, "the fayre");
    const std::vector<Problem> problems = findMisspellings(Speller(dictionary), periodTexts(data));
    ASSERT_EQ(problems.size(), 5u);
    EXPECT_EQ(problems.capacity(), problems.size());
}

TEST_F(PeriodSpellingTest, EachDistinctWordIsLookedUpOnceAndCorrectionsAreCutAtEight)
{
    auto dictionary = std::make_shared<fakes::FakeSpellChecker>();
    dictionary->words = { "the", "fair" };
    dictionary->corrections["fayre"]
        = { "fair", "fare", "fay", "faye", "fayer", "fairy", "far", "fire", "fore" };
    ScheduleBuilder schedule(data);
    for (int day = 1; day <= 5; ++day)
        schedule.message(calendarDay(2001, 11, day), 2, "the fayre the fair");
    const Speller speller(dictionary);
    const std::vector<Problem> problems = findMisspellings(speller, periodTexts(data));
    EXPECT_EQ(problems.size(), 5u);
    // Three distinct words, each looked up once however often it is used.
    EXPECT_EQ(dictionary->lookups.load(), 3);
    EXPECT_EQ(problems.front().description, "spelling: 'fayre' \xE2\x80\x94 fair?");
    EXPECT_EQ(speller.suggestions("fayre").size(), Speller::MaxSuggestions);
}

TEST(MisspellingText, NamesTheWordAndTheFirstSuggestionIfAny)
{
    EXPECT_EQ(misspellingText("Xq", {}), "spelling: 'Xq'");
    EXPECT_EQ(misspellingText("teh", { "the", "tech" }), "spelling: 'teh' \xE2\x80\x94 the?");
}

TEST(KnownWords, ReadsOneWordALinePassingOverWhatIsNoWord)
{
    const KnownWords known = KnownWords::parse(
        "\xEF\xBB\xBFZimbits\r\n\n  Mirefen \ntwo words\ncaf\xC3\xA9\n\xFF\xFE\nR2D2\nKelt");
    EXPECT_THAT(known.words(), ElementsAre("Kelt", "Mirefen", "Zimbits", "caf\xC3\xA9"));
}

TEST(KnownWords, IsWrittenSortedOneALineAndReadBackTheSame)
{
    MemoryFileSystem files;
    KnownWords known;
    for (const char* word : { "Zimbits", "Orvania", "M\xC3\xBCller", "Ashby" })
        known.add(word);
    known.save(files);
    EXPECT_EQ(files.files.at("words.txt"), "Ashby\nM\xC3\xBCller\nOrvania\nZimbits\n");
    EXPECT_EQ(KnownWords::load(files).words(), known.words());
    EXPECT_THAT(KnownWords::load(files, "other.txt").words(), IsEmpty());
}

TEST(KnownWords, AFailedWriteLeavesTheListAsItWas)
{
    MemoryFileSystem memory;
    memory.files["words.txt"] = "Ashby\n";
    FaultyFileSystem files(memory);
    files.failRename = true;
    KnownWords known = KnownWords::load(files);
    known.add("Zimbits");
    EXPECT_THROW(known.save(files), FileError);
    EXPECT_EQ(memory.files.at("words.txt"), "Ashby\n");
}

TEST(SpellingLanguage, IsTheFilesLanguageNameOrEnglishByDefault)
{
    MemoryFileSystem files;
    EXPECT_EQ(readSpellingLanguage(files), "en_US");
    const struct {
        std::string bytes;
        std::string language;
    } cases[] = {
        { "de_DE\n", "de_DE" },
        { "fr\r\nother line", "fr" },
        { "../../etc/passwd\n", "en_US" },
        { "", "en_US" },
    };
    for (const auto& [bytes, language] : cases) {
        files.files["spelling"] = bytes;
        EXPECT_EQ(readSpellingLanguage(files), language) << bytes;
    }
    writeSpellingLanguage(files, "de_DE");
    EXPECT_EQ(files.files.at("spelling"), "de_DE\n");
}

TEST(SpellingLanguage, ALineNamingNoDictionaryIsSaidAndEnglishChecked)
{
    MemoryFileSystem files;
    files.files["spelling"] = "../../etc/passwd\n";
    const FolderSpeller loaded = loadFolderSpeller(files);
    EXPECT_EQ(loaded.language, "en_US");
    EXPECT_NE(loaded.note.find("\"spelling\" line 1 names no dictionary"), std::string::npos) << loaded.note;
    EXPECT_THAT(wordsIn(loaded.speller.misspellings("The markt")), ElementsAre("markt"));
    files.files["spelling"] = "\n";
    EXPECT_EQ(loadFolderSpeller(files).note, "");
}

} // namespace
} // namespace qb::test

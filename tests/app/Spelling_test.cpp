// The spelling check in the real window, with Debian's en_US dictionary: the cell editor's
// underline and its menu, words.txt, the Problems panel's misspellings with F7 and F8, the grid's mark,
// the summary before publishing, and a folder whose dictionary is missing.
#include "../publish/PreviewTestDatabase.h"
#include "app/ProblemsController.h"
#include "app/ProblemsPanel.h"
#include "app/SpellingController.h"
#include "app/SpellingDialog.h"
#include "app/SpellingUnderline.h"
#include "app/TWorkFolderForm.h"
#include "support/ActionCatalogue.h"
#include "support/FileBytes.h"
#include "support/RecordingArchiver.h"
#include "support/ScheduleBuilder.h"
#include "support/gui/MainWindowTest.h"
#include "widgets/Cp1252Input.h"
#include "widgets/DbGrid.h"
#include "widgets/TableModel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <map>

using namespace qb;
using namespace qb::test;
using qb::test::Backend;
using qb::test::PreviewTestDatabase;

namespace {

// Whole numbers are days, so Sep1 + 1 is 02.09.
constexpr double Sep1 = 36770.0; // 01.09.2000

QStringList wordsOf(const std::vector<WordInText>& words)
{
    QStringList texts;
    for (const WordInText& word : words)
        texts << QString::fromStdString(word.word);
    return texts;
}

// Pixels of the underline's red in the lower half of the widget, as it is drawn now.
int redPixels(QWidget* widget)
{
    // grab() renders the widget at the moment of the call, so the count shows the present state
    // and not an earlier paint.
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = image.height() / 2; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Red has to exceed the stronger of the other two channels by more than 60. Pure red
            // (255, 0, 0) gives 255 and counts; (200, 160, 40) gives 40 and does not; grey gives
            // 0, so plain black text on white adds nothing.
            count += colour.red() - std::max(colour.green(), colour.blue()) > 60 ? 1 : 0;
        }
    return count;
}

// The table name goes into the SQL as it is, so pass literals only. A result of -1 means that the
// query gave no row, which no real count can equal.
int rowsOf(PreviewTestDatabase& database, const char* table)
{
    auto connection = database.connect();
    OdbcStatement count(*connection, std::string("select count(*) from ") + table);
    count.execute();
    return count.fetch() ? count.getInt(1) : -1;
}

} // namespace

// Most tests call open() and then work on its two messages: "Market day in Harowgate" with one
// misspelt word and "The Zimbit census is done" with none. The expected counts of 0, 1 or 2
// misspellings start from these, so a change to either text affects tests throughout the class.
class SpellingTest : public MainWindowTest {
    Q_OBJECT

    std::int32_t market_ = 0;
    // The keys of the two messages, set anew by each open(); they mean nothing before it.
    std::int32_t census_ = 0;

    // The form's pointer is dereferenced unchecked, so the window must be open before either
    // accessor is used.
    SpellingController& spelling() const { return *form().spelling(); }
    ProblemsController& problems() const { return *form().problems(); }

    // Opens the window with names and messages in place and the spelling check finished. Files
    // that the start should find, such as "spelling" or words.txt, have to be written before this
    // call. A QVERIFY that fails in here leaves open() alone, and the calling test carries on.
    void open()
    {
        TMainForm& window = openWindow();
        addCatalogue(data(), StandardCatalogue);
        // "Zimbit" is accepted because it is part of this name, and the parameter below brings in
        // "Harrowgate", the correction that the panel offers for "Harowgate".
        addCatalogue(data(), { { 1, 0, 43, "Zimbit Census" } });
        ScheduleBuilder(data()).parameter(3, 1, "Harrowgate Market");
        data().setPeriod(Sep1, Sep1 + 2);
        market_ = addMessage(data().MessTable, Sep1, EconomicMessage, "Market day in Harowgate");
        census_ = addMessage(data().MessTable, Sep1 + 1, ZimbitsMessage, "The Zimbit census is done");
        window.show();
        // Focus, key presses and the counting of pixels need a window that is really on the
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        data().MessTable.first();
        // Completes the check at once, so the tests can look at its results without waiting for
        // it.
        spelling().finishChecking();
    }

    // The cell editor of the Message column of the message, open, with its text.
    Cp1252LineEdit* editMessage(std::int32_t key)
    {
        // The message must lie within the period shown; otherwise findVisible has no row to give
        // and the dereference is invalid.
        data().MessTable.moveTo(*data().MessTable.findVisible(MessFields::PK, Value { key }));
        DbGrid* grid = messageGrid();
        grid->setFocus();
        const QModelIndex index = grid->model()->index(messageModel()->currentRow(), MessageColumn);
        grid->setCurrentIndex(index);
        grid->edit(index);
        // An editor takes the focus when it opens, which is how it is found here. If none opened,
        // the focus widget has another type, the cast gives null and the throw stops the test
        // before the pointer is used.
        auto* editor = qobject_cast<Cp1252LineEdit*>(QApplication::focusWidget());
        if (!editor)
            throw std::logic_error("no cell editor opened");
        return editor;
    }

    static SpellingUnderline* underlineOf(QLineEdit* editor)
    {
        // The underline is a child object of the line edit, so it can be found from the editor
        // alone and goes away with it.
        auto* underline = editor->findChild<SpellingUnderline*>();
        if (!underline)
            throw std::logic_error("the cell editor has no spelling underline");
        return underline;
    }

    // The editor's context menu for the character at `position`, its own items after a separator.
    static std::unique_ptr<QMenu> contextMenu(QLineEdit* editor, int position)
    {
        auto menu = std::make_unique<QMenu>();
        // Takes the place of the line edit's own entries, so the tests can see that the spelling
        // items come before them and that a correct word adds nothing.
        menu->addAction(QStringLiteral("&Undo"));
        underlineOf(editor)->addMenuItems(*menu, position);
        return menu;
    }

    // Picks items by object name and not by label, since the labels of the suggestions are not
    // known beforehand. The menu's order is kept, so front() is the first suggestion shown.
    static QStringList itemsNamed(QMenu& menu, const char* name)
    {
        QStringList texts;
        for (QAction* action : menu.actions())
            if (action->objectName() == QLatin1String(name))
                texts << action->text();
        return texts;
    }

    static QAction* item(QMenu& menu, const QString& text)
    {
        for (QAction* action : menu.actions())
            if (action->text() == text)
                return action;
        // Throws instead of returning null, because the callers trigger the result directly.
        throw std::logic_error("the menu has no item " + text.toStdString());
    }

    // Reads the list of the Problems panel, so misspellings hidden with ViewMisspellings are
    // absent here even though the words are still wrong.
    QStringList misspellingsListed() const
    {
        QStringList texts;
        for (const Problem& problem : problems().problems())
            if (problem.kind == ProblemKind::Misspelling)
                texts << QString::fromStdString(problem.description);
        return texts;
    }

private slots:
    // Qt Test runs this after a failed test too, so no window is left over for the next one.
    void cleanup() { closeWindow(); }

    void aMisspeltWordIsUnderlinedAMomentAfterItIsTyped()
    {
        open();
        Cp1252LineEdit* editor = editMessage(census_);
        SpellingUnderline* underline = underlineOf(editor);
        // Checks without the pause that typing has to wait for, which gives a settled state for
        // the baseline below.
        underline->checkNow();
        QVERIFY(underline->misspelt().empty()); // "Zimbit" is a catalogue name
        const int unmarked = redPixels(editor); // the text's own edges may be a little red
        // Moves to the end without selecting; if the old text were selected, the first key typed
        // would replace it.
        editor->end(false);
        QTest::keyClicks(editor, " in the markt");
        // The check follows the typing after a delay, so the comparison is retried until the word
        // turns up or the time runs out.
        QTRY_COMPARE(wordsOf(underline->misspelt()), QStringList { "markt" });
        QVERIFY(redPixels(editor) > unmarked + 4);
        // Backspace leaves "mark", and "et" makes it "market", so the mark has to vanish through
        // editing alone.
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, "et");
        QTRY_VERIFY(underline->misspelt().empty());
        QVERIFY(redPixels(editor) <= unmarked);
    }

    void theMenuOffersCorrectionsAndACorrectionReplacesTheWord()
    {
        open();
        Cp1252LineEdit* editor = editMessage(market_);
        // Position 3 lies in "Market", which takes up 0 to 5. The one action is the &Undo put in
        // by contextMenu().
        QVERIFY(contextMenu(editor, 3)->actions().size() == 1); // "Market" is spelt right
        // "Market day in " is 14 characters long, so "Harowgate" covers 14 to 22 and position 15
        // is its second letter.
        const auto menu = contextMenu(editor, 15);
        const QStringList suggestions = itemsNamed(*menu, "SpellingSuggestion");
        QVERIFY(!suggestions.isEmpty());
        QVERIFY(suggestions.size() <= 8);
        QCOMPARE(itemsNamed(*menu, "SpellingAdd"), QStringList { "Add to Dictionary" });
        QCOMPARE(itemsNamed(*menu, "SpellingIgnore"), QStringList { "Ignore in This Run" });
        QCOMPARE(menu->actions().last()->text(), QString("&Undo"));
        item(*menu, suggestions.front())->trigger();
        // The words before stay as they were, so the correction replaces only the range of the
        // misspelt word and not the whole text.
        QVERIFY(editor->text().startsWith("Market day in "));
        QVERIFY(editor->text() != "Market day in Harowgate");
        QTRY_VERIFY(underlineOf(editor)->misspelt().empty());
    }

    void addToDictionaryWritesWordsTxtAndTheWordIsKnownInThisRunAndTheNext()
    {
        open();
        QCOMPARE(misspellingsListed().size(), 1);
        Cp1252LineEdit* editor = editMessage(market_);
        // The menu is a temporary that lives until the end of this statement, so its action is
        // still valid while it is triggered.
        item(*contextMenu(editor, 15), "Add to Dictionary")->trigger();
        QCOMPARE(fileBytes("words.txt"), std::string("Harowgate\n"));
        // Neither checkNow() nor a wait comes before this: adding the word has to clear the open
        // editor's underline by itself.
        QVERIFY(underlineOf(editor)->misspelt().empty());
        spelling().finishChecking();
        QVERIFY(misspellingsListed().isEmpty());
        QVERIFY(!problems().hasMisspelling(market_));

        // The path is relative, so the content has to be fetched before enterFreshFolder() changes
        // the folder.
        const std::string words = fileBytes("words.txt");
        enterFreshFolder();
        // Puts another word in front, so the second run has to read past the first line to find
        // "Harowgate".
        writeFileBytes("words.txt", "Zimbits\n" + words);
        open();
        QVERIFY(misspellingsListed().isEmpty());
        editor = editMessage(market_);
        underlineOf(editor)->checkNow();
        QVERIFY(underlineOf(editor)->misspelt().empty());
    }

    void ignoreInThisRunWritesNothingAndLastsTheRun()
    {
        open();
        Cp1252LineEdit* editor = editMessage(market_);
        // Position 23 is just behind the last letter, at the end of the text. It still counts as
        // touching the word, so a click there offers the same items.
        item(*contextMenu(editor, 23), "Ignore in This Run")->trigger();
        QVERIFY(underlineOf(editor)->misspelt().empty());
        spelling().finishChecking();
        QVERIFY(misspellingsListed().isEmpty());
        QVERIFY(!QFile::exists("words.txt"));
        // Choosing a language must not lose the ignored words, so the list has to stay empty after
        // this second check.
        spelling().setLanguage("en_US"); // the dictionary chosen again in Options, Spelling...
        spelling().finishChecking();
        QVERIFY(misspellingsListed().isEmpty());
    }

    void misspellingsAreAKindOfTheirOwnInTheProblemsPanelAndF7GoesToTheNext()
    {
        open();
        addMessage(data().MessTable, Sep1 + 1, EconomicMessage, "Grain for the markt");
        spelling().finishChecking();
        // Each description holds the word as typed and one suggestion.
        QCOMPARE(misspellingsListed(),
            (QStringList { QString::fromUtf8("spelling: 'Harowgate' \u2014 Harrowgate?"),
                QString::fromUtf8("spelling: 'markt' \u2014 Market?") }));
        QVERIFY(problems().hasMisspelling(market_));
        // Misspellings are kept apart from the other problems: the same message answers yes to
        // hasMisspelling and no to hasProblem.
        QVERIFY(!problems().hasProblem(market_));
        QCOMPARE(command("NextMisspelling")->shortcut(), QKeySequence(Qt::Key_F7));

        messageGrid()->setFocus();
        // Three presses go to "Harowgate", to "markt" and to "Harowgate" again, so F7 starts over
        // after the last misspelling.
        QTest::keyClick(messageGrid(), Qt::Key_F7);
        QCOMPARE(data().MessTable.asInteger(MessFields::PK), market_);
        QTest::keyClick(messageGrid(), Qt::Key_F7);
        QCOMPARE(data().MessTable.asString(MessFields::Message), std::string("Grain for the markt"));
        QTest::keyClick(messageGrid(), Qt::Key_F7);
        QCOMPARE(data().MessTable.asInteger(MessFields::PK), market_);

        // The action is a toggle: the first trigger hides the misspellings, the second brings both
        // back without a new check being asked for.
        trigger("ViewMisspellings"); // off
        QVERIFY(misspellingsListed().isEmpty());
        QVERIFY(!problems().problems().empty()); // the other problems stay
        trigger("ViewMisspellings");
        QCOMPARE(misspellingsListed().size(), 2);
    }

    // On 02.09 the hint is misspelt and the economic message after it is empty: the list holds the
    // empty text before the misspelling, the grid the other way round.
    void f8GoesToTheNearestEntryInTheGridNotInTheList_data()
    {
        QTest::addColumn<bool>("forwards");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("first");
        // The texts are keys of the map built in the test, because the real message keys exist
        // only after open(). The grid runs market, hint, empty, census, so going forwards from
        // market meets the hint first and going backwards from census meets the empty message
        // first.
        QTest::newRow("F8 from the day before") << true << "market"
                                                << "hint";
        QTest::newRow("Shift+F8 from the census after") << false << "census"
                                                        << "empty";
    }

    void f8GoesToTheNearestEntryInTheGridNotInTheList()
    {
        QFETCH(bool, forwards);
        QFETCH(QString, from);
        QFETCH(QString, first);
        open();
        std::map<QString, std::int32_t> keys { { "market", market_ }, { "census", census_ } };
        keys["hint"] = addMessage(data().MessTable, Sep1 + 1, HintOfTheDay, "Sunny in Harowgate");
        keys["empty"] = addMessage(data().MessTable, Sep1 + 1, EconomicMessage, "");
        spelling().finishChecking();
        // Rebuilds the panel's list at once, since the positions compared below are taken from it.
        problems().refreshNow();
        // Gives the position of an entry in the panel's list; an entry that is absent gets the
        // size of the list, which lies behind every real position.
        const auto listed = [this](std::int32_t key, ProblemKind kind) {
            const std::vector<Problem>& all = problems().problems();
            return std::find_if(all.begin(), all.end(), [&](const Problem& problem) {
                return problem.messagePK == key && problem.kind == kind;
            }) - all.begin();
        };
        // These two checks establish that list and grid have opposite orders. If they agreed, F8
        // could follow the list and the test would pass all the same.
        QVERIFY(
            listed(keys["empty"], ProblemKind::EmptyText) < listed(keys["hint"], ProblemKind::Misspelling));
        const Table& grid = data().MessTable;
        QVERIFY(*grid.findVisible(MessFields::PK, Value { keys["hint"] })
            < *grid.findVisible(MessFields::PK, Value { keys["empty"] }));

        data().MessTable.moveTo(*grid.findVisible(MessFields::PK, Value { keys[from] }));
        // Key presses need the active window. The comma expression asks for activation and yields
        // false, so the macro tries again until the window has become active.
        QTRY_VERIFY(form().isActiveWindow() || (form().activateWindow(), false));
        messageGrid()->setFocus();
        const auto key
            = forwards ? QKeyCombination(Qt::Key_F8) : QKeyCombination(Qt::ShiftModifier, Qt::Key_F8);
        QTest::keyClick(messageGrid(), key.key(), key.keyboardModifiers());
        QCOMPARE(grid.asInteger(MessFields::PK), keys[first]);
    }

    void theGridMarksAMisspeltMessageWithAnOrangeWaveApartFromTheProblemMark()
    {
        open();
        DbGrid* grid = messageGrid();
        // Pixels of the message cell of `key` whose green lies in [greenFrom, greenTo): the wave's
        // orange above 60, the problem corner's red below.
        const auto pixelsIn = [this, grid](std::int32_t key, int greenFrom, int greenTo) {
            // currentRow() below is the only way used here from a message to its row, so the
            // message has to be made current first. Counting therefore moves the grid's cursor.
            data().MessTable.moveTo(*data().MessTable.findVisible(MessFields::PK, Value { key }));
            const QRect cell
                = grid->visualRect(grid->model()->index(messageModel()->currentRow(), MessageColumn));
            const QImage image = grid->viewport()->grab(cell).toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor colour = image.pixelColor(x, y);
                    // Red above 180 and blue below 80 hold for both marks, and green tells them
                    // apart. For example (240, 140, 0) counts in the range 60 to 170 but not in 0
                    // to 40. Greens from 40 to 59 belong to neither range, which leaves room
                    // between the two colours.
                    count += colour.red() > 180 && colour.green() >= greenFrom && colour.green() < greenTo
                        && colour.blue() < 80;
                }
            return count;
        };
        const auto orangeIn = [&pixelsIn](std::int32_t key) { return pixelsIn(key, 60, 170); };
        QVERIFY(orangeIn(market_) > 4);
        QCOMPARE(pixelsIn(market_, 0, 40), 0); // no problem corner for a misspelling
        // The correct message serves as the control: without it, ordinary colours of the grid
        // could pass for a wave.
        QCOMPARE(orangeIn(census_), 0);
        trigger("ViewMisspellings"); // hidden from the panel, and from the grid
        QCOMPARE(orangeIn(market_), 0);
    }

    void editsAndAnotherPeriodAreCheckedAgain()
    {
        open();
        QCOMPARE(misspellingsListed().size(), 1);
        data().MessTable.moveTo(*data().MessTable.findVisible(MessFields::PK, Value { census_ }));
        data().MessTable.edit();
        data().MessTable.setString(MessFields::Message, "A censsus");
        // The edit reaches the table only with post(), so the check has to come after it.
        // "Harowgate" and "censsus" then make two.
        data().MessTable.post();
        spelling().finishChecking();
        QCOMPARE(misspellingsListed().size(), 2);
        data().setPeriod(Sep1 + 1, Sep1 + 2); // the Harowgate message is outside
        spelling().finishChecking();
        QCOMPARE(misspellingsListed().size(), 1);
        QVERIFY(misspellingsListed().front().startsWith("spelling: 'censsus'"));
    }

    void theSummaryCountsMisspellingsWhichStopNeitherCreateNorMakeLocalPreview_data()
    {
        QTest::addColumn<QString>("command");
        // The texts are the names of the menu actions, and the test also uses them to choose which
        // result to look for.
        QTest::newRow("Create") << "Create1";
        QTest::newRow("Make Local Preview") << "UpdateSite1";
    }

    void theSummaryCountsMisspellingsWhichStopNeitherCreateNorMakeLocalPreview()
    {
        QFETCH(QString, command);
        enterFreshFolder();
        PreviewTestDatabase database(Backend::SQLite);
        const PreviewSettings settings = database.settings();
        // Three lines with data source, catalogue and user, written before open() so that the
        // window starts with the test database as its preview target.
        writeFileBytes(
            "preview", settings.dataSource + "\r\n" + settings.catalog + "\r\n" + settings.user + "\r\n");
        open();
        RecordingArchiver archiver;
        form().setArchiver(&archiver);
        // The output goes into the test's own folder, which has to exist before the command runs.
        dialog<TWorkFolderForm>()->DirEdit->setText(folder() + "/out");
        QVERIFY(QDir().mkpath(folder() + "/out"));
        // One scripted yes replaces the question to the user, who is not there to answer; the
        // check below makes sure that it was asked exactly once.
        form().publishGate().setScriptedAnswers({ true });
        trigger(command.toLatin1().constData());
        QCOMPARE(form().publishGate().asked().size(), std::size_t { 1 });
        const PublishSummary& summary = form().publishGate().asked().front();
        QVERIFY(!summary.refused);
        // The count is a fact of the summary and the line above requires that publishing is not
        // refused, so a misspelling informs and does not block.
        QVERIFY(std::find(summary.facts.begin(), summary.facts.end(), "1 misspelt word (they stop nothing)")
            != summary.facts.end());
        // The summary alone does not show that the command went on. Create has to reach the
        // archiver once, and Make Local Preview has to leave two rows in the table, as many as
        // open() adds messages.
        if (command == "Create1")
            QCOMPARE(archiver.runs, 1);
        else
            QCOMPARE(rowsOf(database, "OrvaniaNewsStrings"), 2);
    }

    void aMissingDictionaryIsSaidOnceAndNothingIsChecked()
    {
        enterFreshFolder();
        // A language without a dictionary, set before the start. It remains the chosen language
        // afterwards and is not replaced by another one.
        writeFileBytes("spelling", "xx_XX\n");
        open();
        QCOMPARE(spelling().language(), std::string("xx_XX"));
        const std::vector<std::string> notes = form().passedOverSettings();
        // Exactly one note may name it, so neither silence nor a repeated note passes.
        QCOMPARE(std::count_if(notes.begin(), notes.end(),
                     [](const std::string& note) { return note.find("\"xx_XX\"") != std::string::npos; }),
            1);
        QVERIFY(misspellingsListed().isEmpty());
        Cp1252LineEdit* editor = editMessage(market_);
        // An explicit check finds nothing either: without a dictionary no word counts as wrong,
        // instead of every word.
        underlineOf(editor)->checkNow();
        QVERIFY(underlineOf(editor)->misspelt().empty());
        QVERIFY(shownTexts().isEmpty()); // said in the status bar, no box stops the start
    }

    void optionsSpellingListsTheDictionariesAndTheChoiceChecksAtOnce()
    {
        enterFreshFolder();
        writeFileBytes("spelling", "xx_XX\n");
        open();
        QVERIFY(misspellingsListed().isEmpty());
        QStringList offered;
        // trigger() returns only when the dialog closes, so the work on it is queued first and
        // runs inside the dialog's event loop. accept() at its end is what lets trigger() come
        // back.
        QTimer::singleShot(0, &form(), [&] {
            auto* spellingForm = dialog<SpellingDialog>();
            for (int i = 0; i < spellingForm->LanguageBox->count(); ++i)
                offered << spellingForm->LanguageBox->itemText(i);
            // The missing language is still listed and selected, so opening the dialog does not
            // change the choice by itself.
            QCOMPARE(spellingForm->LanguageBox->currentText(), QString("xx_XX (not installed)"));
            spellingForm->LanguageBox->setCurrentIndex(spellingForm->LanguageBox->findText("en_US"));
            spellingForm->accept();
        });
        trigger("Spelling1");
        QVERIFY(offered.contains("en_US"));
        QCOMPARE(fileBytes("spelling"), std::string("en_US\n"));
        // With an installed dictionary chosen, the note about the missing one has to go, and
        // "Harowgate" is found without a restart.
        QVERIFY(spelling().note().empty());
        spelling().finishChecking();
        QCOMPARE(misspellingsListed().size(), 1);
        QVERIFY(shownTexts().isEmpty());
    }
};

// The tests use real widgets, so the main function has to create a QApplication.
QTEST_MAIN(SpellingTest)
#include "Spelling_test.moc"

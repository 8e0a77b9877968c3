/*
 * Checks that an observer, a handler or a bound pointer stays registered just as long as the
 * Subscription returned for it. The first tests end subscriptions by reset, by leaving a scope, by
 * assigning over them, and after the list itself is gone. The last two put the same rule to a
 * Table, which reports stored changes, scrolls and posts to its subscribers.
 */
#include "data/ObserverList.h"
#include "data/RowChange.h"
#include "data/Table.h"
#include "support/FieldDefs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace qb;

namespace {

struct Counting : TableObserver {
    int told = 0;
    void tableChanged(Table&, TableChange) override { ++told; }
};

TEST(Subscription, AnObserverIsToldWhileItsSubscriptionLivesAndNotAfter)
{
    ObserverList<Counting> list;
    Counting first;
    Counting second;
    // Raises the count of whoever is registered at that moment. Of three calls the first observer
    // hears two and the second one, since the last call comes after both subscriptions have ended.
    const auto tell = [&list] { list.notify([](Counting& observer) { ++observer.told; }); };
    {
        Subscription one = list.subscribe(&first);
        Subscription two = list.subscribe(&second);
        tell();
        two.reset();
        tell();
        EXPECT_TRUE(one.active());
        EXPECT_FALSE(two.active());
    }
    tell();
    EXPECT_EQ(first.told, 2);
    EXPECT_EQ(second.told, 1);
    EXPECT_TRUE(list.empty());
}

TEST(Subscription, MovingKeepsOneRegistrationAndAssigningOverOneEndsIt)
{
    HandlerList<int> list;
    std::vector<std::string> heard;
    Subscription held = list.subscribe([&heard](int n) { heard.push_back("a" + std::to_string(n)); });
    // The registration goes along with the move: "a1" is heard once, neither lost with the emptied
    // object nor doubled.
    Subscription moved = std::move(held);
    list.notify(1);
    // The new handler is registered and the old one ended by the assignment; otherwise "a2" would
    // be heard as well.
    moved = list.subscribe([&heard](int n) { heard.push_back("b" + std::to_string(n)); });
    list.notify(2);
    moved = Subscription {};
    list.notify(3);
    EXPECT_EQ(heard, (std::vector<std::string> { "a1", "b2" }));
    EXPECT_TRUE(list.empty());
}

TEST(Subscription, EndingAfterTheListIsGoneIsHarmless)
{
    // Declared outside the block, so that both subscriptions live longer than the list and the
    // pointer they came from.
    Subscription outliving;
    Subscription bound;
    {
        auto list = std::make_unique<HandlerList<>>();
        outliving = list->subscribe([] {});
        BoundPointer<int> pointer;
        int part = 7;
        bound = pointer.bind(part);
    }
    // Ending must not reach into the list, which has already been destroyed; the same goes for the
    // bound pointer below.
    outliving.reset();
    bound.reset();
    EXPECT_FALSE(outliving.active());
}

TEST(BoundPointer, IsClearedWhenItsBindingEndsUnlessBoundAnewSince)
{
    BoundPointer<int> pointer;
    int first = 1;
    int second = 2;
    Subscription one = pointer.bind(first);
    EXPECT_EQ(pointer.get(), &first);
    one.reset();
    EXPECT_EQ(pointer.get(), nullptr);
    one = pointer.bind(first);
    // Replaces the first binding while its subscription is still alive, which is what the next
    // reset has to notice.
    Subscription two = pointer.bind(second);
    one.reset(); // a later binding is not undone by an earlier one's end
    EXPECT_EQ(pointer.get(), &second);
    two.reset();
    EXPECT_FALSE(pointer);
}

TEST(Subscription, ATableTellsEachStoredChangeToItsSubscribersUntilTheyLeave)
{
    Table table("T");
    table.addField(test::field("PK", FieldKind::AutoInc));
    table.addField(test::field("Text", FieldKind::String, 8));
    table.open();
    std::vector<RowChangeKind> first;
    std::vector<RowChangeKind> second;
    Subscription one = table.subscribeRowStored(
        [&first](Table&, const RowChange& change) { first.push_back(change.kind); });
    {
        Subscription two = table.subscribeRowStored(
            [&second](Table&, const RowChange& change) { second.push_back(change.kind); });
        table.insert();
        table.setString("Text", "a");
        table.post();
    }
    table.edit();
    table.setString("Text", "b");
    table.post();
    one.reset();
    // Nobody is subscribed any more, so the deletion shows up in neither list.
    table.remove();
    EXPECT_EQ(first, (std::vector<RowChangeKind> { RowChangeKind::Insert, RowChangeKind::Edit }));
    EXPECT_EQ(second, (std::vector<RowChangeKind> { RowChangeKind::Insert }));
}

TEST(Subscription, ATableTellsItsScrollsAndPostsToItsSubscribersAfterItsHandlersUntilTheyLeave)
{
    Table table("T");
    table.addField(test::field("PK", FieldKind::AutoInc));
    table.addField(test::field("Text", FieldKind::String, 8));
    table.open();
    // The rows are stored before a handler is set, so their posts and scrolls do not get into the
    // log.
    for (const char* text : { "a", "b" }) {
        table.insert();
        table.setString("Text", text);
        table.post();
    }
    std::vector<std::string> told;
    // The text is captured by value because the returned handler outlives this call's argument.
    const auto noting = [&told](std::string what) { return [&told, what](Table&) { told.push_back(what); }; };
    table.AfterScroll = noting("scroll handler");
    table.AfterPost = noting("post handler");
    const auto edit = [&table] {
        table.edit();
        table.setString("Text", "c");
        table.post();
    };
    {
        const Subscription scrolls = table.subscribeAfterScroll(noting("scroll subscriber"));
        const Subscription posts = table.subscribeAfterPost(noting("post subscriber"));
        table.first();
        edit();
    }
    // The subscribers left with the block above, while the handlers are still set, so this round
    // adds only the two handler lines.
    table.last();
    edit();
    EXPECT_EQ(told,
        (std::vector<std::string> { "scroll handler", "scroll subscriber", "post handler", "post subscriber",
            "scroll handler", "post handler" }));
}

} // namespace

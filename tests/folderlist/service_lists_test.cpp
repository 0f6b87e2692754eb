// Tests of the services page's list rules: the stop list and the restart sequence together.
#include "folderlist/service_lists.h"

#include <gmock/gmock.h>

namespace tarvelo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ServiceListsTest, AddingAppendsToBothListsOnceWhateverTheCase) {
    Profile profile;
    EXPECT_TRUE(AddService(profile, "Database"));
    EXPECT_TRUE(AddService(profile, "Mail server"));
    EXPECT_FALSE(AddService(profile, "DATABASE"));
    EXPECT_FALSE(AddService(profile, "mail SERVER"));
    EXPECT_FALSE(AddService(profile, ""));
    EXPECT_THAT(profile.StopServices, ElementsAre("Database", "Mail server"));
    EXPECT_THAT(profile.RestartServices, ElementsAre("Database", "Mail server"));
    EXPECT_EQ(profile.ProfileChangeCount, 2);

    // A name the user took out of the restart sequence by hand is appended again.
    Profile edited;
    edited.StopServices = {"a"};
    edited.RestartServices = {"b"};
    EXPECT_TRUE(AddService(edited, "b"));
    EXPECT_THAT(edited.RestartServices, ElementsAre("b", "b"));
}

TEST(ServiceListsTest, RemovingTakesTheFirstRestartEntryOfEachSelectedName) {
    Profile profile;
    profile.StopServices = {"A", "B", "C", "D"};
    profile.RestartServices = {"d", "c", "b", "a", "b"};
    EXPECT_THAT(RemoveServices(profile, {3, 1, 1, 7}), ElementsAre(1, 3));
    EXPECT_THAT(profile.StopServices, ElementsAre("A", "C"));
    EXPECT_THAT(profile.RestartServices, ElementsAre("c", "a", "b"));
    EXPECT_EQ(profile.ProfileChangeCount, 2);

    // A stop-list name missing from the restart sequence is simply removed.
    profile.RestartServices = {"a"};
    EXPECT_THAT(RemoveServices(profile, {1}), ElementsAre(1));
    EXPECT_THAT(profile.RestartServices, ElementsAre("a"));
    EXPECT_EQ(profile.ProfileChangeCount, 3);

    RemoveAllServices(profile);
    EXPECT_THAT(profile.StopServices, IsEmpty());
    EXPECT_THAT(profile.RestartServices, IsEmpty());
    EXPECT_EQ(profile.ProfileChangeCount, 4);
}

TEST(ServiceListsTest, MovingReordersTheRestartSequenceAndCountsEachMove) {
    Profile profile;
    profile.RestartServices = {"a", "b", "c"};
    EXPECT_EQ(MoveServiceUp(profile, 2), 1);
    EXPECT_THAT(profile.RestartServices, ElementsAre("a", "c", "b"));
    EXPECT_EQ(MoveServiceUp(profile, 0), 0);  // the first stays where it is
    EXPECT_EQ(MoveServiceDown(profile, 0), 1);
    EXPECT_THAT(profile.RestartServices, ElementsAre("c", "a", "b"));
    EXPECT_EQ(MoveServiceDown(profile, 2), 2);  // the last stays where it is
    EXPECT_EQ(MoveServiceDown(profile, -1), -1);
    EXPECT_EQ(MoveServiceUp(profile, 3), -1);
    EXPECT_THAT(profile.RestartServices, ElementsAre("c", "a", "b"));
    EXPECT_EQ(profile.ProfileChangeCount, 2);  // only the two moves that moved

    // row -> can move up, can move down
    const struct {
        int row;
        bool up;
        bool down;
    } cases[] = {
        {-1, false, false}, {0, false, true}, {1, true, true}, {2, true, false}, {3, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(CanMoveServiceUp(profile, c.row), c.up) << c.row;
        EXPECT_EQ(CanMoveServiceDown(profile, c.row), c.down) << c.row;
    }
}

TEST(ServiceListsTest, TheSelectionAfterARemovalStaysWhereTheFirstRemovedRowWas) {
    EXPECT_EQ(RowAfterRemoval({1, 3}, 3), 1);
    EXPECT_EQ(RowAfterRemoval({3}, 3), 2);  // the last went: the new last
    EXPECT_EQ(RowAfterRemoval({0, 1}, 0), -1);
    EXPECT_EQ(RowAfterRemoval({}, 2), 0);
}

TEST(ServiceListsTest, EditsDuringARunAreNotCounted) {
    Profile profile;
    profile.Running = true;
    AddService(profile, "a");
    RemoveServices(profile, {0});
    EXPECT_EQ(profile.ProfileChangeCount, 0);
}

}  // namespace
}  // namespace tarvelo

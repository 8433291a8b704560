// The services of a world and of a scene: found by the type they are installed as, absent until
// installed, lent or made here, and what was made here ending after every scene of the world.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "engine/services.h"
#include "support/test_world.h"

using engine::Services;

namespace {

struct Backend {
    virtual ~Backend() = default;
    virtual std::string name() const = 0;
};
struct FileBackend : Backend {
    std::string name() const override { return "file"; }
};
struct FakeBackend : Backend {
    std::string name() const override { return "fake"; }
};
struct Settings {
    int volume = 3;
};

// Writes into `journal` when it ends.
struct Journal {
    explicit Journal(std::vector<std::string>& journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}
    ~Journal() { journal_.push_back(name_ + " ends"); }
    std::vector<std::string>& journal_;
    std::string name_;
};

}  // namespace

TEST(ServicesTest, AServiceIsFoundByTheTypeItWasInstalledAsAndIsAbsentOtherwise) {
    Services services;
    EXPECT_EQ(services.find<Backend>(), nullptr);
    FakeBackend fake;
    services.set<Backend>(&fake);
    EXPECT_EQ(services.find<Backend>(), &fake);
    EXPECT_EQ(services.find<FakeBackend>(), nullptr);  // filed under what it serves as
    EXPECT_EQ(services.find<Settings>(), nullptr);

    FileBackend file;
    services.set<Backend>(&file);  // one of each type: the newer one serves
    EXPECT_EQ(services.find<Backend>()->name(), "file");
    services.set<Backend>(nullptr);
    EXPECT_EQ(services.find<Backend>(), nullptr);
    services.set<Backend>(nullptr);  // taking out what is not there changes nothing
    EXPECT_EQ(services.find<Backend>(), nullptr);
}

TEST(ServicesTest, WhatIsMadeHereOutlivesBeingReplacedAndEndsWithTheRegistryLastMadeFirst) {
    std::vector<std::string> journal;
    {
        Services services;
        Journal& first = services.emplace<Journal>(journal, "first");
        services.emplace<Backend, FileBackend>();
        EXPECT_EQ(services.find<Backend>()->name(), "file");

        // A lent fake over the made one, then the made one back: it was never ended.
        FakeBackend fake;
        Backend* made = services.find<Backend>();
        services.set<Backend>(&fake);
        EXPECT_EQ(services.find<Backend>()->name(), "fake");
        services.set<Backend>(made);
        EXPECT_EQ(services.find<Backend>()->name(), "file");

        services.emplace<Journal>(journal, "second");
        EXPECT_EQ(services.find<Journal>()->name_, "second");
        EXPECT_EQ(first.name_, "first");
        EXPECT_TRUE(journal.empty());
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"second ends", "first ends"}));
}

TEST(ServicesTest, EnsureMakesTheStateOnceOnFirstUse) {
    Services services;
    Settings& made = services.ensure<Settings>();
    EXPECT_EQ(made.volume, 3);
    made.volume = 7;
    EXPECT_EQ(&services.ensure<Settings>(), &made);
    EXPECT_EQ(services.find<Settings>()->volume, 7);
}

namespace {
// At the end of its scene, reaches for a world service and says what it found.
class Leaver : public engine::Component {
public:
    std::vector<std::string>* journal = nullptr;
    void on_destroy() override {
        Journal* j = world().services().find<Journal>();
        journal->push_back(j ? "scene ends, " + j->name_ + " still there" : "scene ends alone");
    }
};
}  // namespace

// The app hands the world services whose work answers through the world: they must outlast every
// scene (a component may still reach them on the way out), and each world keeps its own.
TEST(ServicesTest, AWorldsServicesEndAfterItsScenesAndBelongToThatWorldOnly) {
    std::vector<std::string> journal;
    {
        testing_support::TestWorld t;
        testing_support::TestWorld other;
        t.world.services().emplace<Journal>(journal, "journal");
        t.load("Play",
               [&](engine::Scene& s) { s.create("Leaver").add<Leaver>().journal = &journal; });
        other.load("Play",
                   [&](engine::Scene& s) { s.create("Leaver").add<Leaver>().journal = &journal; });
        EXPECT_EQ(other.world.services().find<Journal>(), nullptr);
    }
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "scene ends alone", "scene ends, journal still there", "journal ends"}));
}

TEST(ServicesTest, AScenesServicesEndWithTheSceneAndTheNextSceneStartsWithout) {
    testing_support::TestWorld t;
    std::vector<std::string> journal;
    t.load("First", [&](engine::Scene& s) { s.services().emplace<Journal>(journal, "first's"); });
    EXPECT_NE(t.scene().services().find<Journal>(), nullptr);
    EXPECT_EQ(t.world.services().find<Journal>(), nullptr);
    t.load("Second", [](engine::Scene&) {});
    EXPECT_EQ(journal, (std::vector<std::string>{"first's ends"}));
    EXPECT_EQ(t.scene().services().find<Journal>(), nullptr);
}

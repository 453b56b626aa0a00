/*
 * Checks the two registries that resource loading rests on, classes by name and callbacks by class
 * and method name, and then what is built on top of them. The first tests query the tables
 * directly. The fixture tests write a resource as text, compile it to a file and load it, so that
 * names in the data turn into clients and member functions, and with GkRealize::kYes into native
 * menus and windows recorded by a realizer. The last tests work on objects made in code.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/GkMenus.h"
#include "resources/GkTextControls.h"
#include "resources/GkViews.h"
#include "resources/QWrscText.h"
#include "tests/resources/RscTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

// An application window with handlers, as the program's classes will be.
class TestClient : public GkView {
    GK_CLASS(TestClient)
public:
    std::vector<std::string> calls;
    bool handle(GkObject* sender) {
        calls.push_back(std::string("handle ") + (sender ? sender->className() : "-"));
        return true;
    }
    bool other(GkObject*) {
        calls.push_back("other");
        return false;
    }
    bool chosen(long index) {
        calls.push_back("chosen " + std::to_string(index));
        return true;
    }
};
GK_DEFINE_CLASS(TestClient, GkView)

const GkNamedCallback gHandle("TestClient", "handle", GkMember(&TestClient::handle));
// These two records live as long as the program, so the pairs handle and chosen can be found in
// all tests here. Shorter-lived records in a test may hide them for a while.
const GkNamedCallback gChosen("TestClient", "chosen", GkMember(&TestClient::chosen));

class RegistryTest : public ::testing::Test {
protected:
    qwtest::TempDir dir;
    std::string path = dir.file("r.vrf");
    qwtest::MessageRecorder messages;

    // Parses the text, stores the first resource at path and loads it back, so the object returned
    // has been through the file and not just the parser. The file stays there for a further load.
    // Null means that nothing was parsed or that the loader refused the record.
    std::unique_ptr<GkObject> compileAndRead(const std::string& text, GkWindow* parent = nullptr,
                                             GkRealize realize = GkRealize::kNo) {
        std::vector<QWrscResource> r;
        std::string error;
        // ASSERT_TRUE would not compile here, because it returns without a value from a function
        // that has to return one. The empty check below does the stopping instead.
        EXPECT_TRUE(QWrscParse(text, r, &error)) << error;
        if (r.empty()) return nullptr;
        rsctest::store(path, *r[0].object);
        return rsctest::load(path, false, parent, realize);
    }
};

}  // namespace

// A class counts as its own kind, the test climbs through more than one base, and it does not work
// downwards: a control is not a push button. A null class is no kind of anything.
TEST(ClassRegistry, IsaFollowsTheBases) {
    EXPECT_TRUE(isa(&GkPushButton::staticClass(), &GkPushButton::staticClass()));
    EXPECT_TRUE(isa(&GkPushButton::staticClass(), &GkControl::staticClass()));
    EXPECT_FALSE(isa(&GkControl::staticClass(), &GkPushButton::staticClass()));
    EXPECT_TRUE(isa(&GkExclusiveGroup::staticClass(), &GkWindow::staticClass()));
    EXPECT_FALSE(isa(&GkMenuItem::staticClass(), &GkMenu::staticClass()));
    EXPECT_FALSE(isa(nullptr, &GkMenu::staticClass()));
}

TEST(ClassRegistry, FindByExactName) {
    EXPECT_EQ(GkClass::find("GkDialog"), &GkDialog::staticClass());
    EXPECT_EQ(GkClass::find("gkdialog"), nullptr) << "case matters";
    EXPECT_EQ(GkClass::find("NoSuchClass"), nullptr);
    EXPECT_EQ(GkClass::createObject("NoSuchClass"), nullptr);
    std::unique_ptr<GkObject> o = GkClass::createObject("GkEditLine");
    EXPECT_TRUE(gkCast<GkEditLine>(o.get()));
    EXPECT_EQ(GkDialog::staticClass().size(), sizeof(GkDialog));
    EXPECT_EQ(GkDialog::staticClass().base(0), &GkPopupWindow::staticClass());
    // Bases are asked for by position, and null marks the end of the list; GkDialog has just the
    // one.
    EXPECT_EQ(GkDialog::staticClass().base(1), nullptr);
}

// Constructing a GkClass registers it and destroying it takes it out again. A second class of the
// same name gets its own slot in the table, but lookups still find the first. The capacity checks
// need the table to hold no more than 100 classes before the filling starts.
TEST(ClassRegistry, FirstRegisteredWinsAndTheTableGrows) {
    GkClassTable& t = GkClassTable::instance();
    int start = t.count();
    // The table refers to the class objects by address, as the lookup of Filler101 shows. A deque
    // does not move its elements when it grows at the end; a vector would.
    std::deque<GkClass> extra;
    GkClass twin("GkDialog", nullptr, 1, nullptr);
    EXPECT_EQ(GkClass::find("GkDialog"), &GkDialog::staticClass()) << "the first registration wins";
    while (t.count() < 100) extra.emplace_back("Filler", nullptr, 1, nullptr);
    EXPECT_EQ(t.capacity(), 100);
    extra.emplace_back("Filler101", nullptr, 1, nullptr);
    EXPECT_EQ(t.count(), 101);
    EXPECT_EQ(t.capacity(), 150);
    EXPECT_EQ(GkClass::find("GkString"), &GkString::staticClass()) << "earlier entries survive the growth";
    EXPECT_EQ(GkClass::find("Filler101"), &extra.back());
    extra.clear();
    // The one left over is twin, which lives until the end of the test.
    EXPECT_EQ(t.count(), start + 1);
}

// The opposite of the class table: here a later record hides an earlier one of the same names, and
// the earlier one comes back when the later one is destroyed at the end of the block.
TEST(NamedCallbacks, NewestRegistrationWins) {
    std::string cls, method;
    EXPECT_TRUE(GkCallbackList::instance().findNames(GkMember(&TestClient::handle), &cls, &method));
    EXPECT_EQ(cls, "TestClient");
    EXPECT_EQ(method, "handle");
    EXPECT_TRUE(GkCallbackList::instance().findMember("TestClient", "handle") == GkMember(&TestClient::handle));
    {
        GkNamedCallback second("TestClient", "handle", GkMember(&TestClient::other));
        EXPECT_TRUE(GkCallbackList::instance().findMember("TestClient", "handle") == GkMember(&TestClient::other));
        GkNamedCallback alias("TestClient", "alias", GkMember(&TestClient::handle));
        EXPECT_TRUE(GkCallbackList::instance().findNames(GkMember(&TestClient::handle), &cls, &method));
        EXPECT_EQ(method, "alias") << "by member, the newest record with that member";
        // A copy record is given no member and takes it from the pair already registered, here
        // alias, which holds handle. Where no such pair exists, as for "nothing", the record is
        // marked unregistered.
        GkNamedCallback copy("TestClient", "alias", GkMember(), -1, GkNamedCallback::kCopy);
        EXPECT_EQ(copy.kind(), GkNamedCallback::kCopy);
        EXPECT_TRUE(copy.member() == GkMember(&TestClient::handle));
        GkNamedCallback orphan("TestClient", "nothing", GkMember(), -1, GkNamedCallback::kCopy);
        EXPECT_EQ(orphan.kind(), GkNamedCallback::kUnregistered);
    }
    EXPECT_TRUE(GkCallbackList::instance().findMember("TestClient", "handle") == GkMember(&TestClient::handle));
    // Names are compared with case, as in the class table.
    EXPECT_FALSE(GkCallbackList::instance().findMember("testclient", "handle"));
    EXPECT_FALSE(GkCallbackList::instance().findMember("", "handle"));
}

TEST(NamedCallbacks, IndexedModeWhileIndexedRecordsExist) {
    // Starts at 7 so that the -1 below proves the call wrote to it.
    int32_t index = 7;
    EXPECT_FALSE(GkCallbackList::instance().findMember("None", "none", &index));
    EXPECT_EQ(index, -1) << "plain mode reports no index";
    {
        GkNamedCallback first("TestClient", "handle", GkMember(&TestClient::handle), 0, GkNamedCallback::kIndexed);
        // Passes 0 like the record before it and still gets index 1: the registry hands out the
        // numbers itself, in order of registration.
        GkNamedCallback second("TestClient", "chosen", GkMember(&TestClient::chosen), 0, GkNamedCallback::kIndexed);
        EXPECT_EQ(first.index(), 0);
        EXPECT_EQ(second.index(), 1);
        EXPECT_TRUE(GkCallbackList::instance().findMember("TestClient", "chosen", &index) ==
                    GkMember(&TestClient::chosen));
        EXPECT_EQ(index, 1);
        std::string cls, method;
        // With an empty member the lookup goes by index. An index of -1 finds nothing.
        EXPECT_TRUE(GkCallbackList::instance().findNames(GkMember(), &cls, &method, 0));
        EXPECT_EQ(method, "handle");
        EXPECT_FALSE(GkCallbackList::instance().findNames(GkMember(), &cls, &method, -1));
        // An unknown pair asked with an index output is registered for good,
        // which leaves the registry in the indexed mode: seen in a child.
        EXPECT_EXIT(
            {
                int32_t i = -1;
                bool none = !GkCallbackList::instance().findMember("Later", "bound", &i);
                int32_t again = -1;
                GkCallbackList::instance().findMember("Later", "bound", &again);
                std::exit(none && i == 2 && again == 2 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    // The indexed records are gone with their block, and lookups by member reach the permanent
    // record again. The name outputs may be null when only the answer matters.
    EXPECT_TRUE(GkCallbackList::instance().findNames(GkMember(&TestClient::handle), nullptr, nullptr))
        << "back in the plain mode";
}

// Follows client and callback names from the text to real calls. The client name "app" leads to
// the object listed in the realizer's topLevel. A button whose pair is not registered, or that has
// no client, still loads without a message; it just has nothing to call.
TEST_F(RegistryTest, CallbacksBindToTheNamedClient) {
    // Declared before the loaded dialog, so it is destroyed after it and the client pointers in
    // the dialog stay valid.
    TestClient app;
    app.setName("app");
    rsctest::RecordingRealizer realizer;
    realizer.topLevel = {&app};
    auto o = compileAndRead(R"(
        resource "r" GkDialog { children = [
            GkPushButton { name = "b" client = "app" click = "TestClient" "handle" }
            GkPushButton { name = "unregistered" client = "app" click = "TestClient" "nowhere" }
            GkPushButton { name = "clientless" click = "TestClient" "handle" }
            GkExclusiveGroup {
                client = "app" callback = "TestClient" "chosen" members = [ 0 1 ] current = 0
                children = [ GkRadioButton { client = "g" click = "GkInclusiveGroup" "clicked" } GkRadioButton { } ]
            }
        ] }
    )");
    auto* d = gkCast<GkDialog>(o.get());
    ASSERT_TRUE(d);
    EXPECT_TRUE(messages.messages().empty());
    auto* b = gkCast<GkPushButton>(d->findChildByName("b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->client(), &app);
    EXPECT_TRUE(b->click());
    auto* u = gkCast<GkPushButton>(d->findChildByName("unregistered"));
    EXPECT_FALSE(u->clickCallback().member) << "an unregistered pair leaves no callback";
    EXPECT_EQ(u->clickCallback().methodName, "nowhere") << "the names are kept";
    auto* c = gkCast<GkPushButton>(d->findChildByName("clientless"));
    EXPECT_EQ(c->client(), nullptr);
    EXPECT_FALSE(c->click());
    auto* g = gkCast<GkExclusiveGroup>(d->children()[3].get());
    ASSERT_TRUE(g);
    // The second child is member 1, so the group calls chosen with the index 1. The dialog passed
    // next is no member and causes no call.
    EXPECT_TRUE(g->clicked(g->children()[1].get()));
    EXPECT_FALSE(g->clicked(d)) << "not a member";
    EXPECT_EQ(app.calls, (std::vector<std::string>{"handle GkPushButton", "chosen 1"}));
}

// Here the pair is registered, but it belongs to GkDialog and the client is a TestClient. Calling
// it would run a dialog method on another class, so the load fails as a whole, unlike the
// unregistered pair, which is merely left without a callback.
TEST_F(RegistryTest, CallbackOnAClientOfAnotherClassIsError5) {
    TestClient app;
    app.setName("app");
    rsctest::RecordingRealizer realizer;
    realizer.topLevel = {&app};
    auto o = compileAndRead(R"(
        resource "r" GkDialog { children = [ GkPushButton { client = "app" click = "GkDialog" "okPressed" } ] }
    )");
    EXPECT_EQ(o, nullptr) << "the resource reads as missing";
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "GkPushButton::getFrom(): Client does not contain specified callback.");
}

// Covers the two ways to number a menu as well as its callbacks. With realizing on, the realizer
// logs the menu once, and the items then call the client named in the data.
TEST_F(RegistryTest, MenuItemsBindWhenRealizedAndNumberByPlace) {
    TestClient app;
    app.setName("app");
    rsctest::RecordingRealizer realizer;
    realizer.topLevel = {&app};
    auto o = compileAndRead(R"(
        resource "r" GkMenu { entries = [
            GkPopupMenu { title = "File" client = "app" openCallback = "TestClient" "handle" entries = [
                GkMenuItem { text = "New\tCtrl+N" client = "app" callback = "TestClient" "handle" }
                GkMenuItem { text = "Old" }
            ] }
            GkMenuItem { text = "Tile" }
        ] }
    )",
                            &app, GkRealize::kYes);
    auto* m = gkCast<GkMenu>(o.get());
    ASSERT_TRUE(m);
    EXPECT_EQ(realizer.log, (std::vector<std::string>{"menu"}));
    GkPopupMenu* file = m->popup(0);
    ASSERT_TRUE(file);
    // Realizing numbers nothing: the program numbers its menus by place.
    EXPECT_EQ(file->item(0)->commandNumber(), 0);
    // The 3 belongs to the first popup and gives its entries 301 and 302. Tile lies outside any
    // popup and keeps 0.
    m->numberByPlace({3});
    EXPECT_EQ(file->item(0)->commandNumber(), 301);
    EXPECT_EQ(file->item(1)->commandNumber(), 302);
    EXPECT_EQ(m->item(1)->commandNumber(), 0);
    EXPECT_EQ(m->findItem(302), file->item(1));
    // A submenu entry takes its number before its own entries.
    EXPECT_EQ(m->numberCommands(1), 5);
    EXPECT_EQ(file->commandNumber(), 1);
    EXPECT_EQ(file->item(1)->commandNumber(), 3);
    EXPECT_EQ(m->item(1)->commandNumber(), 4);
    EXPECT_EQ(m->findPopup(1), file);
    EXPECT_EQ(m->findItem(99), nullptr);
    EXPECT_EQ(file->item(0)->accelerator(), GkMenuItem::kCtrl + 'N');
    EXPECT_TRUE(file->item(0)->fire());
    EXPECT_TRUE(file->fireOpen());
    // An item without a callback returns false and adds nothing to the log.
    EXPECT_FALSE(file->item(1)->fire());
    EXPECT_EQ(app.calls, (std::vector<std::string>{"handle GkMenuItem", "handle GkPopupMenu"}));
}

// The tab order 2, 0, 1 makes the windows appear as c, a, b, whatever the order of the children. A
// window is reported done only after its own children are, so b1 lies between the create and done
// lines of b, and the dialog finishes last.
TEST_F(RegistryTest, RealizingBuildsNativeWindowsInStoredOrder) {
    TestClient frame;
    frame.setName("frame");
    rsctest::RecordingRealizer realizer;
    auto o = compileAndRead(R"(
        resource "r" GkDialog { tabOrder = [ 2 0 1 ] defaultButton = 1 children = [
            GkPushButton { name = "a" }
            GkGroup { name = "b" members = [ 0 ] current = 0 children = [ GkRadioButton { name = "b1" } ] }
            GkEditLine { name = "c" }
        ] }
    )",
                            &frame, GkRealize::kYes);
    auto* d = gkCast<GkDialog>(o.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name(), "TheDialog") << "a dialog without a name is named when realized";
    EXPECT_EQ(realizer.log, (std::vector<std::string>{"create TheDialog in frame", "create c in TheDialog", "done c",
                                                      "create a in TheDialog", "done a", "create b in TheDialog",
                                                      "create b1 in b", "done b1", "done b", "done TheDialog"}));
    // Counts from 1 in the order of the children, not the tab order, so it means the button a.
    EXPECT_EQ(d->defaultButton(), d->children()[0].get());

    realizer.log.clear();
    // The name TheDialog was given to the realized object only; the file still has none.
    auto plain = rsctest::load(path);  // without realize: data only
    EXPECT_TRUE(realizer.log.empty());
    EXPECT_FALSE(gkCast<GkDialog>(plain.get())->hasName());
}

// Looks the two methods up by name, as loaded data would, and checks that they set the outcome and
// pass it to the peer: 1 for OK and 0 for Cancel.
TEST(DialogCallbacks, OkAndCancelEndTheModalLoop) {
    struct Peer : GkPeer {
        // Points to a local of the test, because the dialog owns the peer. The start value -1
        // differs from both outcomes, so a missing call is noticed.
        int* seen;
        explicit Peer(int* s) : seen(s) {}
        void endModal(int outcome) override { *seen = outcome; }
    };
    int seen = -1;
    GkDialog d;
    d.setPeer(std::make_unique<Peer>(&seen));
    GkMember ok = GkCallbackList::instance().findMember("GkDialog", "okPressed");
    GkMember cancel = GkCallbackList::instance().findMember("GkDialog", "cancelPressed");
    ASSERT_TRUE(ok && cancel);
    EXPECT_TRUE(ok.invoke(&d, nullptr, 0));
    EXPECT_EQ(d.outcome(), 1);
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(cancel.invoke(&d, nullptr, 0));
    EXPECT_EQ(seen, 0);
    GkPushButton notADialog;
    EXPECT_FALSE(ok.invoke(&notADialog, nullptr, 0)) << "never called on an object of another class";
    EXPECT_TRUE(GkCallbackList::instance().findMember("GkInclusiveGroup", "clicked"));
}

// removeChild hands ownership to the caller and clears what still points to the child: default
// button, focus, sibling attachments and the child's own parent. Any new kind of reference between
// windows needs the same treatment, or it would dangle once the child is deleted.
TEST(WindowTree, RemovingAChildClearsReferencesToIt) {
    GkDialog d;
    auto* a = static_cast<GkPushButton*>(d.addChild(std::make_unique<GkPushButton>()));
    GkWindow* b = d.addChild(std::make_unique<GkTextBox>());
    b->setAttachment(GkWindow::kLeft, GkAttachment::kNextToSibling, 2, a);
    d.setDefaultButton(a);
    d.setFocusChild(a);
    std::unique_ptr<GkWindow> taken = d.removeChild(a);
    EXPECT_EQ(taken.get(), a);
    EXPECT_EQ(d.defaultButton(), nullptr);
    EXPECT_EQ(d.focusChild(), nullptr);
    EXPECT_EQ(b->attachment(GkWindow::kLeft).sibling, nullptr);
    EXPECT_EQ(taken->parent(), nullptr);
    // The pointer is still valid because taken owns the button, but it is no longer a child, so
    // there is nothing to hand over.
    EXPECT_EQ(d.removeChild(a), nullptr);
}

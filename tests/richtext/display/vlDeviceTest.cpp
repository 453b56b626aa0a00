/*
 * Checks the device layer between the engine and the drawing platform. A vlDevice is opened on a
 * window or on a context the caller supplies, its context is fetched and given back in counted
 * pairs, and it is then closed. The state procedure pushes and pops the device that
 * g.currentDevice points to. Further tests cover colour conversion, the system's text direction
 * and the drawing objects left after shutdown.
 */
#include "richtext/display/vlDevice.h"

#include <gtest/gtest.h>

#include "platform/draw/QWdrawRecording.h"
#include "platform/draw/QWdrawWindow.h"
#include "system/QWsysInfo.h"
#include "vlEngineFixture.h"

namespace {

using DeviceTest = EngineTest;

TEST_F(DeviceTest, CallersContextIsNeverReleased) {
    qwdraw::RecordingSurface surface(100, 100, 300, 300);
    vlDevice device;
    vlOpenDevice(&g, nullptr, surface.context(), &device);
    // A supplied context starts with one use already counted, so paired fetches and releases never
    // bring the count to 0, where a context would be released.
    EXPECT_EQ(device.useCount, 1);
    // The resolution packs two 16-bit values, one per axis, into 32 bits.
    EXPECT_EQ(device.resolution, (300 << 16) | 300) << "the caller's context's resolution";
    EXPECT_EQ(vlUseDeviceDC(&device), surface.context());
    EXPECT_EQ(device.useCount, 2);
    vlUnuseDeviceDC(&device);
    EXPECT_EQ(device.useCount, 1) << "never below one: the engine never releases it";
    EXPECT_EQ(device.context, surface.context()) << "still the caller's";
    vlCloseDevice(&g, &device);
}

TEST_F(DeviceTest, NestedFetchesShareOneWindowContext) {
    qwdraw::WindowSurface window(50, 40);
    vlDevice device;
    vlOpenDevice(&g, &window, nullptr, &device);
    EXPECT_EQ(device.resolution, 0x00600060);
    // With a window there is no context until the first fetch, so the count starts at 0.
    EXPECT_EQ(device.useCount, 0);
    qwdraw::Context* first = vlUseDeviceDC(&device);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(vlUseDeviceDC(&device), first);
    EXPECT_EQ(device.useCount, 2);
    vlUnuseDeviceDC(&device);
    EXPECT_EQ(device.context, first) << "the inner release keeps it";
    vlUnuseDeviceDC(&device);
    EXPECT_EQ(device.context, nullptr) << "the outermost release gives it back";
    // The window refuses a context it has already taken back, which proves that the device
    // returned it.
    EXPECT_FALSE(window.releaseContext(first)) << "already released";
    vlCloseDevice(&g, &device);
}

TEST_F(DeviceTest, ScaleMapping) {
    qwdraw::WindowSurface window(50, 40);
    vlDevice device;
    vlOpenDevice(&g, &window, nullptr, &device);
    // The factor is a ratio, 2 in the high word to 1 in the low word. It is set before the fetch,
    // whose context then carries the mapping: 10 logical units become 20 device units.
    device.scale.factor = (2 << 16) | 1;
    qwdraw::Context* c = vlUseDeviceDC(&device);
    EXPECT_EQ(c->mapMode(), qwdraw::kMapIsotropic);
    qwdraw::Point p{10, 10};
    c->lpToDp(&p, 1);
    EXPECT_EQ(p.x, 20);
    vlUnuseDeviceDC(&device);
    vlCloseDevice(&g, &device);
}

TEST_F(DeviceTest, StatePushAndPop) {
    vlDocRef ref = newDoc();
    vlUsing<vlDoc> doc(ref);
    qwdraw::WindowSurface window(20, 20);
    vlDevice other;
    vlOpenDevice(&g, &window, nullptr, &other);
    vlDevice* before = g.currentDevice;
    vlColor grey{0x8000, 0x8000, 0x8000, 0};
    // Verb 0 pushes a device and verb 1 pops it. Pushes nest, so the pops below run in the reverse
    // order.
    vlDefaultDeviceStateProc(doc.get(), 0, &doc->device, nullptr);
    EXPECT_EQ(g.currentDevice, &doc->device);
    vlDefaultDeviceStateProc(doc.get(), 0, &other, &grey);
    EXPECT_EQ(g.currentDevice, &other);
    EXPECT_TRUE(vlEqualColor(&other.background, &grey));
    // The platform's colours have 8 bits per channel, so 0x8000 becomes 0x80.
    EXPECT_EQ(vlContextOf(other.context)->bkColor(), qwdraw::rgb(0x80, 0x80, 0x80));
    vlDefaultDeviceStateProc(doc.get(), 1, &other, nullptr);
    vlDefaultDeviceStateProc(doc.get(), 1, &doc->device, nullptr);
    EXPECT_EQ(g.currentDevice, before);
    // The push took a use of the window's context, and the matching pop has returned it.
    EXPECT_EQ(other.useCount, 0);
    vlCloseDevice(&g, &other);
}

TEST_F(DeviceTest, Colours) {
    vlColor c;
    vlColorFromColorRef(0x00ABCDEF, &c);
    // Red is the lowest byte of a colour reference. Each byte is repeated to fill 16 bits, so 0xEF
    // becomes 0xEFEF and full intensity becomes 0xFFFF.
    EXPECT_EQ(c.red, 0xEFEF);
    EXPECT_EQ(c.green, 0xCDCD);
    EXPECT_EQ(c.blue, 0xABAB);
    EXPECT_EQ(vlColorRefOf(&c), 0x00ABCDEFu);
    qwdraw::ColorRef ref;
    vlColorToColorRef(&c, &ref);
    EXPECT_EQ(ref, 0x00ABCDEFu);
    vlColorFromColorRef(0x0000FFFF, &c);
    EXPECT_EQ(c.blue, 0) << "low 24 bits below 0x10000";
    EXPECT_EQ(c.green, 0xFFFF);
    vlColor white{0xFFFF, 0xFFFF, 0xFFFF, 7};
    EXPECT_TRUE(vlIsDefaultColor(&g, &white)) << "the spare word is not compared";
    EXPECT_FALSE(vlIsDefaultColor(&g, &c));
}

TEST_F(DeviceTest, TextDirection) {
    EXPECT_EQ(vlSystemTextDirection(), 1);
    qwsys::SystemFacts facts = qwsys::systemFacts();
    facts.languageId = 0x040D;  // Hebrew
    qwsys::setSystemFacts(facts);
    EXPECT_EQ(vlSystemTextDirection(), -1);
    // The facts are shared by the whole process, so they are put back for later tests. The checks
    // above use EXPECT, which lets a failing run still get here.
    qwsys::resetSystemFacts();
}

// Uses no fixture, because the engine must be started and shut down completely inside the test.
TEST(DevicePlatform, ShutdownDeletesTheCachedFonts) {
    // Stock objects are made on first use: the count after a first run of
    // the engine is the baseline of the second.
    std::vector<int> after;
    for (int run = 0; run < 2; ++run) {
        vlMemGlobals mem{};
        vlGlobals g;
        vlInstallDisplayServices();
        // Memory comes up before the engine that uses it, and goes down after it.
        vlMemoryStartup(&mem, 0);
        vlStartup(&g, &mem);
        vlDocRef doc = vlNewDefaultDoc(&g);
        ASSERT_NE(doc, nullptr);
        // Creating the document has cached at least one font, so the shutdown has something to
        // delete.
        EXPECT_GT(vlGetMemoryCount(g.fontCache), 0);
        EXPECT_GT(qwdraw::liveObjectCount(), 0);
        vlDisposeDoc(doc);
        vlShutdown(&g);
        vlMemoryShutdown(&mem);
        after.push_back(qwdraw::liveObjectCount());
    }
    EXPECT_EQ(after[1], after[0]) << "nothing of the engine is left behind";
}

}  // namespace

/*
 * Checks two pieces of GUI logic without opening a window or a real port. The tree tests turn node
 * captions into station numbers and actions, and build the function captions from four switches
 * and the current language, which is shared state that has to be set before the captions are
 * requested. The port test gives PortSwitch a factory producing in-memory ports, then follows
 * settings down to the chosen backend and received bytes back up.
 */
#include "TreeRules.h"
#include "Language.h"
#include "PortSwitch.h"

#include <gtest/gtest.h>

namespace {

TEST(TreeRules, StationFromNodeText) {
    const struct {
        const char* text;
        // Expected station, or -1 when the text gives none. The digits after the last underscore
        // count, at most three of them: "A_12345" gives 123, while "Pump_999" exceeds the range
        // and gives -1.
        int station;
    } cases[] = {{"Pump_2_7", 7},    {"Pump_7", 7},    {"Fan_255", 255}, {"A_12345", 123}, {"7", 7},
                 {"Pump", -1},       {"Pump_", -1},    {"Pump_x", -1},   {"_3", 3},        {"Pump_2_", -1},
                 {"1号变频器_1", 1}, {"Pump_999", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(stationFromNodeText(QString::fromUtf8(c.text)), c.station) << c.text;
    // The device name may contain an underscore itself; parsing stays unambiguous because the
    // station is appended last.
    EXPECT_EQ(deviceNodeText("Pump_2", 7), "Pump_2_7");
}

TEST(TreeRules, FunctionNodesFollowSwitchesAndLanguage) {
    applyLanguage(false);
    EXPECT_EQ(functionNodes({false, false, false, false}), QStringList({"实时监控", "参数列表"}));
    EXPECT_EQ(functionNodes({true, true, true, true}),
              QStringList({"实时监控", "参数列表", "导入参数", "操作键盘", "示波器", "故障记录"}));
    applyLanguage(true);
    EXPECT_EQ(functionNodes({false, true, false, true}),
              QStringList({"Real-time Monitoring", "Parameter List", "Operate Keyboard", "Fault Log"}));
    for (const QString& t : functionNodes({true, true, true, true}))
        EXPECT_NE(nodeActionFor(t), NodeAction::None) << t.toStdString();
    EXPECT_EQ(nodeActionFor("Pump_2_7"), NodeAction::None);
    // English is still active here, so a Chinese caption must be recognised whatever the current
    // language.
    EXPECT_EQ(nodeActionFor("实时监控"), NodeAction::Monitor);
}

class RecordingPort : public CommPort {
public:
    explicit RecordingPort(bool sim) : sim(sim) {}
    bool open(QString*) override { return opened = true; }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    bool write(const uint8_t*, int len) override { return opened && len > 0; }
    bool allWritten() const override { return true; }
    // Keeps the factory's verdict on the name, so the test can tell which kind was requested.
    bool sim;
    bool opened = false;
};

TEST(PortSwitch, ChoosesBackendByNameAndForwardsReceives) {
    int created = 0;
    PortSwitch port([&](const QString& name) -> std::unique_ptr<CommPort> {
        ++created;
        return std::make_unique<RecordingPort>(PortSwitch::isSimName(name));
    });
    int received = 0;
    port.onData = [&](const uint8_t*, int len) { received += len; };
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write(reinterpret_cast<const uint8_t*>("x"), 1));

    port.portName = "SIM";
    port.baudRate = 19200;
    ASSERT_TRUE(port.open());
    // The cast holds because the factory creates nothing but RecordingPort.
    auto* sim = static_cast<RecordingPort*>(port.backend());
    EXPECT_TRUE(sim->sim);
    EXPECT_EQ(sim->baudRate, 19200);
    const uint8_t bytes[3] = {1, 2, 3};
    // Plays the part of arriving bytes: the backend's callback must reach the handler set on the
    // switch before opening.
    sim->onData(bytes, 3);
    EXPECT_EQ(received, 3);
    EXPECT_FALSE(port.open()); // already opened

    // Reopening under the same kind keeps the backend; another kind replaces it.
    port.close();
    // Lower case still means the simulator, so the count of created backends stays at 1.
    port.portName = "sim";
    ASSERT_TRUE(port.open());
    EXPECT_EQ(created, 1);
    port.close();
    port.portName = "/dev/pts/3";
    ASSERT_TRUE(port.open());
    EXPECT_EQ(created, 2);
    // Fetched anew, since the earlier pointer belongs to the backend that was replaced.
    EXPECT_FALSE(static_cast<RecordingPort*>(port.backend())->sim);
    EXPECT_EQ(port.backend()->portName, "/dev/pts/3");
}

} // namespace

#include "TreeRules.h"
#include "PortSwitch.h"

#include <gtest/gtest.h>

namespace {

TEST(TreeRules, StationFromNodeText) {
    const struct {
        const char* text;
        int station;
    } cases[] = {{"Pump_2_7", 7},    {"Pump_7", 7},    {"Fan_255", 255}, {"A_12345", 123}, {"7", 7},
                 {"Pump", -1},       {"Pump_", -1},    {"Pump_x", -1},   {"_3", 3},        {"Pump_2_", -1},
                 {"1号变频器_1", 1}, {"Pump_999", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(stationFromNodeText(QString::fromUtf8(c.text)), c.station) << c.text;
    EXPECT_EQ(deviceNodeText("Pump_2", 7), "Pump_2_7");
}

TEST(TreeRules, FunctionNodesFollowSwitchesAndLanguage) {
    EXPECT_EQ(functionNodes({false, false, false, false}, false), QStringList({"实时监控", "参数列表"}));
    EXPECT_EQ(functionNodes({true, true, true, true}, false),
              QStringList({"实时监控", "参数列表", "导入参数", "操作键盘", "示波器", "故障记录"}));
    EXPECT_EQ(functionNodes({false, true, false, true}, true),
              QStringList({"Real-time Monitoring", "Parameter List", "Operate Keyboard", "Fault Log"}));
    for (const QString& t : functionNodes({true, true, true, true}, true))
        EXPECT_NE(nodeActionFor(t), NodeAction::None) << t.toStdString();
    EXPECT_EQ(nodeActionFor("Pump_2_7"), NodeAction::None);
    EXPECT_EQ(nodeActionFor("实时监控"), NodeAction::Monitor);
}

class RecordingPort : public ICommPort {
public:
    explicit RecordingPort(bool sim) : sim(sim) {}
    bool StartComm(QString*) override { return open = true; }
    void StopComm() override { open = false; }
    bool connected() const override { return open; }
    bool WriteCommData(const uint8_t*, int len) override { return open && len > 0; }
    bool sendEmpty() const override { return true; }
    bool sim;
    bool open = false;
};

TEST(PortSwitch, ChoosesBackendByNameAndForwardsReceives) {
    int created = 0;
    PortSwitch port([&](const QString& name) -> std::unique_ptr<ICommPort> {
        ++created;
        return std::make_unique<RecordingPort>(PortSwitch::isSimName(name));
    });
    int received = 0;
    port.OnReceiveData = [&](const uint8_t*, int len) { received += len; };
    EXPECT_FALSE(port.connected());
    EXPECT_FALSE(port.WriteCommData(reinterpret_cast<const uint8_t*>("x"), 1));

    port.CommName = "SIM";
    port.BaudRate = 19200;
    ASSERT_TRUE(port.StartComm());
    auto* sim = static_cast<RecordingPort*>(port.backend());
    EXPECT_TRUE(sim->sim);
    EXPECT_EQ(sim->BaudRate, 19200);
    const uint8_t bytes[3] = {1, 2, 3};
    sim->OnReceiveData(bytes, 3);
    EXPECT_EQ(received, 3);
    EXPECT_FALSE(port.StartComm()); // already open

    // Reopening under the same kind keeps the backend; another kind replaces it.
    port.StopComm();
    port.CommName = "sim";
    ASSERT_TRUE(port.StartComm());
    EXPECT_EQ(created, 1);
    port.StopComm();
    port.CommName = "/dev/pts/3";
    ASSERT_TRUE(port.StartComm());
    EXPECT_EQ(created, 2);
    EXPECT_FALSE(static_cast<RecordingPort*>(port.backend())->sim);
    EXPECT_EQ(port.backend()->CommName, "/dev/pts/3");
}

} // namespace

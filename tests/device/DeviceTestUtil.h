#pragma once
// Shared helpers of the device tests: a fresh bus and message log per test and small builders
// for devices (on that bus) and value lists.

#include "Bus.h"
#include "Device.h"
#include "Preferences.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "QStringPrinting.h"

class DeviceWorld : public ::testing::Test {
protected:
    void SetUp() override {
        resetLink();
        resetPreferences();
    }
    void TearDown() override {
        resetLink();
        resetPreferences();
    }

    // The bus the test's devices are on.
    static Bus& bus() {
        static Bus b;
        return b;
    }
    // An empty bus and message log (a table's next case).
    static void resetLink() {
        resetMessageLog();
        bus() = Bus{};
    }

    // A device of the given type and station with no value list.
    static std::unique_ptr<Device> device(const QString& type, uint8_t station = 1) {
        auto d = std::make_unique<Device>(QStringLiteral("dev"), QString());
        d->typeCode = type;
        d->setStation(station);
        d->setBus(&bus());
        return d;
    }

    static RegisterValue entry(uint16_t a, uint16_t v = kNoValue, uint8_t dot = 0,
                               const QString& fno = QString()) {
        RegisterValue r;
        r.address = a;
        r.raw = v;
        r.formatCode = dot;
        r.functionNumber = fno;
        return r;
    }

    // Records in the one-shot queue, as (station, function, address, value, control).
    struct Queued {
        int station, func, addr, value, control;
        bool operator==(const Queued&) const = default;
    };
    static std::vector<Queued> queued() {
        std::vector<Queued> out;
        for (const CommandRecord& r : bus().queues.oneShot)
            out.push_back({r.bytes[0], r.bytes[1], (r.bytes[2] << 8) | r.bytes[3],
                           (r.bytes[4] << 8) | r.bytes[5], r.bytes.back()});
        return out;
    }

    static int logCount(const QString& source) {
        int n = 0;
        for (const auto& m : messageLog().entries)
            n += m->source == source;
        return n;
    }
};

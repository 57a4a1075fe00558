// Rules of the database record editors, headless.

#include "Device.h"
#include "Preferences.h"
#include "RecordEditRules.h"
#include "TableEditRules.h"

#include <gtest/gtest.h>

namespace {

using A = RecordAccess;

// Decoding splits the low byte into one access kind and three flags: factory is 2, study 4, model
// dependent 8. The value 9 is 8 + 1, so it shows as StopWrite with the last flag set, and 3 is 2 +
// 1, StopWrite with the factory flag. 16 and 32 stand for WriteOnly and ReadOnly on their own.
TEST(RecordEditRules, WritePropertyDecodesToControlsAndBack) {
    struct Case {
        uint16_t pro;
        ProChoice shown;
        uint16_t savedUnchanged;
    };
    const Case cases[] = {
        {0, {A::ReadWrite, false, false, false}, 0},
        {1, {A::StopWrite, false, false, false}, 1},
        {3, {A::StopWrite, true, false, false}, 3},
        {4, {A::ReadWrite, false, true, false}, 4},
        {9, {A::StopWrite, false, false, true}, 9},
        {16, {A::WriteOnly, false, false, false}, 16},
        {32, {A::ReadOnly, false, false, false}, 32},
        {0x0109, {A::StopWrite, false, false, true}, 9}, // only the low byte counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pro);
        EXPECT_EQ(decodePro(c.pro), c.shown);
        // Opening a record and saving it untouched has to leave its low byte as it was. The high
        // byte is lost on the way: 0x0109 decodes like 9 and comes back as 9.
        EXPECT_EQ(encodePro(decodePro(c.pro)), c.savedUnchanged);
    }
}

// Encoding accepts more ticks than one number can hold, so a precedence settles it. ReadOnly and
// WriteOnly give 32 and 16 whatever flags are set. Otherwise the first set flag in the order
// factory, study, model dependent supplies 2, 4 or 8, and StopWrite adds 1: study with StopWrite
// is 4 + 1 = 5, and the model flag beside it is dropped.
TEST(RecordEditRules, EncodingTakesOneKindAndAccessOverridesIt) {
    struct Case {
        ProChoice choice;
        uint16_t pro;
    };
    const Case cases[] = {
        {{A::ReadWrite, true, true, false}, 2}, // factory before study
        {{A::StopWrite, false, true, true}, 5}, // study before model dependent
        {{A::ReadOnly, true, true, true}, 32},
        {{A::WriteOnly, false, true, false}, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodePro(c.choice), c.pro);
}

// The proposal starts from the decimals of the default. A maximum whose digits without the point
// exceed 65536 moves it to the 32-bit codes from 50, using the decimals of the maximum. A negative
// minimum moves it to the signed codes from 90, using the decimals of the minimum. So "100.00"
// counts as 10000 and leaves code 2, while "6553.7" counts as 65537 and gives 50 + 1 = 51.
TEST(RecordEditRules, ProposedFormatCode) {
    struct Case {
        const char* def;
        const char* max;
        const char* min;
        int code;
    };
    const Case cases[] = {
        {"12.50", "100.00", "0", 2},
        {"12.50", "6553.7", "0", 51},     // 65537 without its point: 32-bit
        {"1", "4294967.295", "0", 53},    // decimals of the maximum
        {"1", "99999.99999", "0", 54},    // at most 54
        {"5.0", "50.00", "-10.0", 91},    // signed, decimals of the minimum
        {"5.0", "50.00", "-1.23456", 94}, // at most 94
        {"5.0", "50.00", "-0.00001", 1},  // not below -0.0001
        {"5.0", "abc", "x", 1},           // non-number limits take no part
        {"3", "65536", "0", 0},           // not above 65536
        {"1.2.", "", "", 0},              // the last "." ends the text
        {".5", "", "", 0},                // fewer than three characters
        {"-.55", "", "", 2},
    };
    for (const Case& c : cases) {
        // The std::string in the middle makes the chain a concatenation; two plain char pointers
        // cannot be added.
        SCOPED_TRACE(c.def + std::string(" ") + c.max + " " + c.min);
        EXPECT_EQ(proposeFormatCode(c.def, c.max, c.min), c.code);
    }
}

// Gives each test a device that already holds two entries, P0.05 at 0xF005 and P1.05 at 0xF105,
// which the address look-ups and the refusals for taken values are checked against. Preferences
// are shared by the whole process, so they are reset both before and after each test to keep one
// test's settings out of the next.
class RecordEdit : public ::testing::Test {
protected:
    void SetUp() override {
        resetPreferences();
        add(0xF005, "P0.05", "Accel");
        add(0xF105, "P1.05", "Decel");
    }
    void TearDown() override { resetPreferences(); }
    // Sorting after each insertion means no test sees the list in insertion order, even if entries
    // are added out of address order.
    void add(uint16_t a, const char* fno, const char* name) {
        RegisterValue r;
        r.address = a;
        r.functionNumber = fno;
        r.name = name;
        dev.values.push_back(r);
        dev.sortValues();
    }
    // A form that passes each check, so a case that spoils one field gets the message for that
    // field. 61702 is 0xF106, an address the fixture leaves free, and "12.50" fits format code 2
    // with exactly two decimals. A test that changes the address, default or code has to keep the
    // three consistent, or an earlier check answers first.
    RecordForm form() const {
        RecordForm f;
        f.functionNumber = "P1.06";
        f.address = "61702";
        f.name = "Speed";
        f.defaultText = "12.50";
        f.formatCode = "2";
        f.maxText = "100.00";
        f.minText = "0.00";
        f.unit = "Hz";
        f.description = "line one\nline two";
        return f;
    }
    Device dev;
};

// The length test matters because the text is looked up while it is still being typed: "P1.0" and
// "P1.050" must not resolve to some other register. With five characters, the group letter and the
// digits still have to be valid, so "Z1.05" and "P1.x5" give nothing. The reverse direction writes
// four upper-case hex digits with leading zeros, or plain decimal.
TEST_F(RecordEdit, FunctionTextGivesAddressOnlyWithFiveCharacters) {
    EXPECT_EQ(addressOfFunctionText(dev, "P1.05"), std::optional<uint16_t>(0xF105));
    EXPECT_EQ(addressOfFunctionText(dev, "D0.03"), std::optional<uint16_t>(0x7003));
    EXPECT_EQ(addressOfFunctionText(dev, "P1.0"), std::nullopt);
    EXPECT_EQ(addressOfFunctionText(dev, "P1.050"), std::nullopt);
    EXPECT_EQ(addressOfFunctionText(dev, "Z1.05"), std::nullopt);
    EXPECT_EQ(addressOfFunctionText(dev, "P1.x5"), std::nullopt);
    EXPECT_EQ(addressText(0xF105, true), "F105");
    EXPECT_EQ(addressText(0x00AB, true), "00AB");
    EXPECT_EQ(addressText(0xF105, false), "61701");
}

// The checks run in the order address, default, format code, name, and the first failure supplies
// the message. Cases that spoil two fields at once pin that order; those that spoil one show what
// each check refuses.
TEST_F(RecordEdit, ChecksInOrderWithTheirMessages) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; a capturing
        // lambda would not convert to it.
        void (*change)(RecordForm&);
        const char* message;
    };
    const Case cases[] = {
        {"address empty",
         [](RecordForm& f) {
             // The default is broken too, yet the address message is expected, so the address has
             // to be checked first.
             f.address.clear();
             f.defaultText = "x";
         },
         "Address not have"},
        {"address not decimal", [](RecordForm& f) { f.address = "F105"; }, "Address not have"},
        {"address too large", [](RecordForm& f) { f.address = "65536"; }, "Address not have"},
        {"hex address too large",
         [](RecordForm& f) {
             // In hex mode the text is a well-formed number, but 0x1F105 is 127237 and does not
             // fit a 16-bit address.
             f.hex = true;
             f.address = "1F105";
         },
         "Address not have"},
        {"default not a number",
         [](RecordForm& f) {
             // The code is invalid as well. The default is reported first, although its scaling
             // depends on the code.
             f.defaultText = "1a";
             f.formatCode = "x";
         },
         "Default Value error"},
        {"default empty", [](RecordForm& f) { f.defaultText.clear(); }, "Default Value error"},
        {"default not whole", [](RecordForm& f) { f.defaultText = "1/2"; }, "Default Value error"},
        {"default beyond 16 bits", [](RecordForm& f) { f.defaultText = "70000"; }, "Default Value error"},
        {"scaled default beyond 16 bits", [](RecordForm& f) { f.defaultText = "655.36"; },
         "Default Value error"},
        {"more decimals than the code shows", [](RecordForm& f) { f.defaultText = "1.255"; },
         "Default Value error"},
        {"decimals for a whole-number code",
         [](RecordForm& f) {
             // Code 0 refuses a default with a fraction, whereas code 70 in the next test drops
             // the point and stores "1.5" as 15.
             f.defaultText = "1.5";
             f.formatCode = "0";
         },
         "Default Value error"},
        {"code not digits",
         [](RecordForm& f) {
             // The name starts with a blank here, which shows that the code check comes before the
             // name check.
             f.formatCode = "-1";
             f.name = " x";
         },
         "decimal point error"},
        {"code beyond a byte", [](RecordForm& f) { f.formatCode = "256"; }, "decimal point error"},
        {"name empty", [](RecordForm& f) { f.name.clear(); },
         "There are spaces or carriage return line feed"},
        {"name with trailing space", [](RecordForm& f) { f.name = "Speed "; },
         "There are spaces or carriage return line feed"},
        {"name with line break", [](RecordForm& f) { f.name = "Sp\need"; },
         "There are spaces or carriage return line feed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh valid form, so a change cannot leak into the next one.
        RecordForm f = form();
        c.change(f);
        CheckedRecord out;
        EXPECT_EQ(checkRecord(f, &out), c.message);
    }
}

// The typed default becomes the raw register word: it is multiplied by ten for each decimal of the
// code, then kept in 16 bits. "12.5" with code 2 gives 1250, and "12.50" with code 51 gives 125,
// since a trailing zero beyond the shown decimals costs nothing. "-1.0" with code 91 is -10,
// stored as 65536 - 10 = 65526.
TEST_F(RecordEdit, CheckedDefaultIsScaledByTheCodeDecimals) {
    struct Case {
        const char* address;
        bool hex;
        const char* def;
        const char* code;
        uint16_t wantAddress;
        uint16_t wantDefault;
    };
    const Case cases[] = {
        {"61702", false, "12.50", "2", 0xF106, 1250},
        {"f106", true, "12.5", "2", 0xF106, 1250}, // fewer decimals typed than shown: same value
        {"61702", false, "12.5", "1", 0xF106, 125},
        {"61702", false, "12.50", "51", 0xF106, 125}, // 32-bit code with one decimal
        {"0", false, "-1.0", "91", 0, 65526},         // negative defaults as two's complement
        {"65535", false, "65535", "0", 0xFFFF, 65535},
        {"61702", false, "1.5", "70", 0xF106, 15}, // codes without decimals: points removed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.def) + " code " + c.code);
        RecordForm f = form();
        f.address = c.address;
        f.hex = c.hex;
        f.defaultText = c.def;
        f.formatCode = c.code;
        // StopWrite with the model-dependent flag encodes to 1 + 8 = 9, the write property
        // expected of the entry below.
        f.pro = {A::StopWrite, false, false, true};
        CheckedRecord out;
        // Fatal on failure, because the rest of the loop reads what the check filled in.
        ASSERT_EQ(checkRecord(f, &out), "");
        EXPECT_EQ(out.address, c.wantAddress);
        EXPECT_EQ(out.defaultRaw, c.wantDefault);

        // The entry carries a reading and a stamp before the edit. Applying a record may replace
        // only the descriptive fields, otherwise editing a record would wipe the last value read
        // from the drive.
        RegisterValue entry;
        entry.raw = 77;
        entry.stamp = 5;
        applyRecord(entry, f, out);
        EXPECT_EQ(entry.defaultRaw, c.wantDefault);
        EXPECT_EQ(entry.formatCode, QString(c.code).toInt());
        EXPECT_EQ(entry.writeProperty, 9);
        EXPECT_EQ(entry.name, "Speed");
        // The function number is taken from the form as typed, not derived from the address: it
        // stays P1.06 even in the cases with address 0 or 65535.
        EXPECT_EQ(entry.functionNumber, "P1.06");
        EXPECT_EQ(entry.maxText, "100.00");
        EXPECT_EQ(entry.minText, "0.00");
        EXPECT_EQ(entry.unit, "Hz");
        EXPECT_EQ(entry.description, "line one\nline two");
        EXPECT_EQ(entry.raw, 77); // the value read stays
        EXPECT_EQ(entry.stamp, 5);
    }
}

// The address is compared first, then the function number, then the name, and an empty message
// means the entry may be added. The function number and the name are searched through the whole
// list, so P0.05 is refused although the new address 0xF106 lies in another group.
TEST_F(RecordEdit, AdditionRefusedForTakenAddressFunctionNumberOrName) {
    struct Case {
        uint16_t address;
        const char* fno;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {0xF105, "P1.99", "New", "CMD address same not add"},
        {0xF106, "P0.05", "New", "add paramt Function.NO same Not add P0.05"}, // anywhere in the list
        {0xF106, "P1.06", "Decel", "add paramt name same Not add Decel"},
        {0xF106, "P1.06", "New", ""},
        {0xF106, "", "Decel", ""}, // without a function number the name is not compared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(addRefusal(dev, c.address, c.fno, c.name), c.message);
    }
}

} // namespace

// Fault-name and monitoring-row editors.
namespace {

// Family, code and name must all be present, and the code must be plain digits within 16 bits:
// 65535 passes, 65536 does not. An empty optional means the input is refused, so the caller has no
// code to look up.
TEST(TableEditRules, FaultNameInputIsCheckedBeforeAnyLookUp) {
    struct Case {
        const char* family;
        const char* code;
        const char* name;
        std::optional<uint16_t> accepted;
    };
    const Case cases[] = {
        {"TB20", "37", "Overcurrent", 37},
        {"", "37", "Overcurrent", std::nullopt},
        {"TB20", "", "Overcurrent", std::nullopt},
        {"TB20", "3a", "Overcurrent", std::nullopt},
        {"TB20", "-1", "Overcurrent", std::nullopt},
        {"TB20", "65536", "Overcurrent", std::nullopt},
        {"TB20", "65535", "x", 65535},
        {"TB20", "37", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + "/" + c.code + "/" + c.name);
        EXPECT_EQ(faultNameInput(c.family, c.code, c.name), c.accepted);
    }
}

// The first argument tells whether a row is already stored, the second is its name and the third
// the name typed. Trailing blanks in the stored name do not count as a difference, so an unchanged
// name does not cause a write.
TEST(TableEditRules, FaultNameSaveInsertsUpdatesOrKeeps) {
    EXPECT_EQ(faultNameSave(false, "", "Overcurrent"), FaultNameSave::Insert);
    EXPECT_EQ(faultNameSave(true, "Over current", "Overcurrent"), FaultNameSave::Update);
    EXPECT_EQ(faultNameSave(true, "Overcurrent  ", "Overcurrent"),
              FaultNameSave::Keep); // stored names are trimmed
    EXPECT_EQ(faultNameSave(true, "Overcurrent", "Overcurrent"), FaultNameSave::Keep);
}

// Both fields are decimal only: "F002" is refused here, unlike in the record editor, which has a
// hex mode. The address has to fit 16 bits and the code one byte, so 65535 and 255 are the largest
// accepted values.
TEST(TableEditRules, MonitorRowInputTakesDigitsThatFit) {
    struct Case {
        const char* address;
        const char* code;
        bool accepted;
    };
    const Case cases[] = {
        {"61442", "2", true},    {"0", "0", true},     {"65535", "255", true}, {"65536", "2", false},
        {"61442", "256", false}, {"F002", "2", false}, {"61442", "", false},   {"", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + "/" + c.code);
        const auto got = monitorRowInput(c.address, c.code);
        EXPECT_EQ(got.has_value(), c.accepted);
        // The contents are read only when a result exists, since dereferencing an empty optional
        // is undefined. A wrong refusal has already been reported by the line above.
        if (got && c.accepted) {
            EXPECT_EQ(got->address, QString(c.address).toUInt());
            EXPECT_EQ(got->code, QString(c.code).toUInt());
        }
    }
}

} // namespace

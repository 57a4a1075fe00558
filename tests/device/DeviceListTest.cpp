// The device list file, station look-ups and the scheduler hand-over.

#include "DeviceList.h"
#include "DeviceTestUtil.h"
#include "Frames.h"
#include "PollScheduler.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>

namespace {

// 60 bytes: station, then zeros, max frequency 5000 at 28-29.
QString image(uint8_t station, uint8_t typeIndex = 0) {
    QByteArray b(60, 0);
    b[0] = char(station);
    b[5] = char(typeIndex);
    // The word is stored low byte first: 0x13 * 256 + 0x88 = 4864 + 136 = 5000.
    b[28] = char(0x88);
    b[29] = char(0x13);
    // Two hex digits per byte give 120 digits, and byte n starts at digit 2n. Tests that patch the
    // text rely on this, such as the replacement at digit 56 for byte 28.
    return QString::fromLatin1(b.toHex().toUpper());
}

// Builds a list file from name and data pairs without checking them, so tests can pass bad hex or
// too many entries. toJson() indents its output here, while a file written by DeviceList has a
// single line, so the two forms differ byte for byte even for equal content.
QByteArray devsFile(const QList<QPair<QString, QString>>& devs) {
    QJsonArray arr;
    for (const auto& [name, data] : devs)
        arr.append(QJsonObject{{QStringLiteral("Name"), name}, {QStringLiteral("Data"), data}});
    return QByteArray("\xEF\xBB\xBF") + QJsonDocument(QJsonObject{{QStringLiteral("Devs"), arr}}).toJson();
}

// Gives each test its own temporary folder with a Lst subfolder. A DeviceList with unsaved changes
// writes its file when it is destroyed, so tests that look at the saved result keep the list in an
// inner block and read the file after that block ends.
class DeviceListFile : public DeviceWorld {
protected:
    void SetUp() override {
        DeviceWorld::SetUp();
        ASSERT_TRUE(dir.isValid());
        // QFile creates files but not folders, so write() would fail its assertion without Lst.
        QDir(dir.path()).mkpath(QStringLiteral("Lst"));
    }
    // Taken from DeviceList itself, so the tests and the list agree on the file's place.
    QString path() const { return DeviceList::listFilePath(dir.path()); }
    void write(const QByteArray& content) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // A file that cannot be opened gives an empty array, the same result as an empty file.
    QByteArray read() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Constructing the list reads the file. The caller owns the result, and letting it go runs the
    // destructor, which saves if changed is set.
    std::unique_ptr<DeviceList> load() { return std::make_unique<DeviceList>(dir.path()); }
    QTemporaryDir dir;
};

TEST_F(DeviceListFile, RoundTrip) {
    {
        // With false the constructor does not read the file. There is none yet, and reading would
        // log a GetJSON entry, which the check for an empty log at the end would catch.
        DeviceList list(dir.path(), false);
        auto a = std::make_unique<Device>(QStringLiteral("1号变频器"), image(1));
        a->setImageByte(devdata::kOptions, 0x9F);
        // 300 is 0x012C, too large for one byte, so the value survives only if both bytes of the
        // word are stored and read back.
        a->setImageWord(devdata::kPicLeft, 300);
        list.addDevice(std::move(a));
        list.addDevice(std::make_unique<Device>(QStringLiteral("pump \"2\""), image(2, 1)));
        // Adding a device sets the flag that makes the destructor write the file.
        EXPECT_TRUE(list.changed);
    } // saved on destruction
    const QByteArray raw = read();
    EXPECT_TRUE(raw.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(raw.endsWith('\n'));
    // One newline in total, and it is the last byte: the whole document stands on one line.
    EXPECT_EQ(raw.count('\n'), 1);
    // The byte-order mark takes three bytes, so the JSON text starts at offset 3.
    const QJsonObject root = QJsonDocument::fromJson(raw.mid(3)).object();
    const QJsonArray devs = root.value(QStringLiteral("Devs")).toArray();
    ASSERT_EQ(devs.size(), 2);
    const QString data0 = devs[0].toObject().value(QStringLiteral("Data")).toString();
    // 60 image bytes at two digits each.
    EXPECT_EQ(data0.size(), 120);
    EXPECT_EQ(data0, data0.toUpper());

    auto list = load();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->at(0)->name, QStringLiteral("1号变频器"));
    EXPECT_EQ(list->at(1)->name, QStringLiteral("pump \"2\""));
    // listPosition counts from 1, while at() counts from 0.
    EXPECT_EQ(list->at(0)->listPosition, 1);
    EXPECT_EQ(list->at(1)->listPosition, 2);
    EXPECT_EQ(list->at(0)->station(), 1);
    EXPECT_EQ(list->at(0)->imageByte(devdata::kOptions), 0x9F);
    EXPECT_EQ(list->at(0)->imageWord(devdata::kPicLeft), 300);
    EXPECT_EQ(list->at(1)->imageByte(devdata::kTypeIndex), 1);
    // The type code is not in the file as text; it follows from type index 1 in the image.
    EXPECT_EQ(list->at(1)->typeCode, QStringLiteral("TB20"));
    // Loading must not count as a change, or opening and closing the list would rewrite the file.
    EXPECT_FALSE(list->changed);
    EXPECT_EQ(messageLog().count(), 0);
}

TEST_F(DeviceListFile, NothingWrittenWithoutChange) {
    // The indented form and the two trailing spaces are things a save would not reproduce, so
    // comparing the bytes reveals any rewrite, even one with the same devices.
    write(devsFile({{QStringLiteral("a"), image(1)}}) + "  ");
    const QByteArray before = read();
    { auto list = load(); }
    EXPECT_EQ(read(), before);
}

// An empty list is a valid result and has to reach the disk. If the save were skipped for zero
// devices, the deleted ones would return at the next load.
TEST_F(DeviceListFile, DeletingEveryDeviceWritesAnEmptyList) {
    write(devsFile({{QStringLiteral("a"), image(1)}, {QStringLiteral("b"), image(2)}}));
    {
        auto list = load();
        EXPECT_TRUE(list->removeStation(1));
        EXPECT_TRUE(list->removeStation(2));
        EXPECT_TRUE(list->changed);
    }
    EXPECT_EQ(QJsonDocument::fromJson(read().mid(3)).object().value(QStringLiteral("Devs")).toArray().size(),
              0);
    // Loading the saved file also shows that an empty Devs array is not reported as damage, as the
    // log check after it confirms.
    EXPECT_EQ(load()->count(), 0);
    EXPECT_EQ(logCount(QStringLiteral("GetJSON")), 0);
}

TEST_F(DeviceListFile, CorrectedMaximumFrequencyIsSaved) {
    QString low = image(4);
    // Digits 56 to 59 are bytes 28 and 29. 0300 is low byte first, so the stored maximum is 3,
    // which loading replaces with 5000.
    low.replace(56, 4, QStringLiteral("0300"));
    write(devsFile({{QStringLiteral("a"), low}}));
    {
        auto list = load();
        EXPECT_EQ(list->at(0)->imageWord(devdata::kMaxHz), 5000);
        // Set by hand so that the destructor writes whether or not the correction itself marks the
        // list as changed.
        list->changed = true;
    }
    // 8813 is 5000 with the low byte first. The file written above has 0300 in that place, so the
    // digits can come only from the corrected image.
    EXPECT_TRUE(read().contains("8813"));
}

struct DamagedCase {
    const char* what;
    QByteArray content;
    int devices; // devices loaded
    bool logged; // one "GetJSON" entry
};

// Each kind of damage yields at most one GetJSON entry, and the valid elements read beside a bad
// one stay loaded. A file that is not usable as a whole gives zero devices instead of failing the
// construction.
TEST_F(DeviceListFile, DamagedFilesKeepWhatWasRead) {
    const QString ok = image(1);
    const DamagedCase cases[] = {
        {"empty", QByteArray(), 0, true},
        {"byte-order mark only", QByteArray("\xEF\xBB\xBF"), 0, true},
        {"not JSON", QByteArray("Devs=1"), 0, true},
        {"truncated", devsFile({{"a", ok}, {"b", ok}}).left(60), 0, true},
        {"array at top", QByteArray("[]"), 0, true},
        {"Devs missing", QByteArray("{\"Dev\":[]}"), 0, true},
        {"Devs not an array", QByteArray("{\"Devs\":{}}"), 0, true},
        {"empty list", QByteArray("{\"Devs\":[]}"), 0, false},
        {"without byte-order mark", QByteArray("{\"Devs\":[{\"Name\":\"a\",\"Data\":\"01\"}]}"), 1, false},
        {"extra keys ignored", QByteArray("{\"x\":1,\"Devs\":[{\"Name\":\"a\",\"Data\":\"01\",\"y\":[]}]}"),
         1, false},
        {"element not an object", QByteArray("{\"Devs\":[{\"Name\":\"a\",\"Data\":\"01\"},5]}"), 1, true},
        {"Data missing", QByteArray("{\"Devs\":[{\"Name\":\"a\",\"Data\":\"01\"},{\"Name\":\"b\"}]}"), 1,
         true},
        {"Name missing", QByteArray("{\"Devs\":[{\"Data\":\"01\"}]}"), 0, true},
        {"Data a number", QByteArray("{\"Devs\":[{\"Name\":\"a\",\"Data\":1}]}"), 0, true},
        {"Data not hex",
         QByteArray("{\"Devs\":[{\"Name\":\"a\",\"Data\":\"01\"},{\"Name\":\"b\",\"Data\":\"0G\"}]}"), 1,
         true},
        {"Data with spaces", QByteArray("{\"Devs\":[{\"Name\":\"a\",\"Data\":\"01 02\"}]}"), 0, true},
        {"binary garbage", QByteArray("\x00\xFF\x7B\x22", 4), 0, true},
    };
    for (const auto& c : cases) {
        // The expected counts are per case, so the log must not carry entries over from the case
        // before.
        resetLink();
        write(c.content);
        auto list = load();
        EXPECT_EQ(list->count(), c.devices) << c.what;
        EXPECT_EQ(logCount(QStringLiteral("GetJSON")), c.logged ? 1 : 0) << c.what;
        if (c.logged) {
            ASSERT_GE(messageLog().count(), 1) << c.what;
            EXPECT_EQ(messageLog().at(0)->showCount, 100) << c.what;
        }
    }
}

// A missing file is reported like a damaged one, yet the list is still constructed and is simply
// empty.
TEST_F(DeviceListFile, MissingFileIsLogged) {
    auto list = load();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(logCount(QStringLiteral("GetJSON")), 1);
}

// Length alone is not damage: short data is filled with zeros to 60 bytes, long data is cut, and
// neither logs anything. A maximum frequency of zero left by the filling becomes 5000. In the long
// case, 118 digits cover bytes 0 to 58, EE becomes byte 59, and the three digits after it are
// dropped.
TEST_F(DeviceListFile, DataOfOtherLengths) {
    struct Case {
        QString data;
        uint8_t station, byte59;
        uint16_t maxHz;
    };
    const Case cases[] = {
        {QStringLiteral("05"), 5, 0, 5000},
        {QStringLiteral("0"), 0, 0, 5000}, // odd final digit ignored
        {QStringLiteral("7"), 0, 0, 5000},
        {QStringLiteral("0a"), 10, 0, 5000}, // lower case is hex too
        {image(3).left(118) + QStringLiteral("EE") + QStringLiteral("FFF"), 3, 0xEE, 5000}, // longer: cut
        {QString(), 0, 0, 5000},
    };
    for (const auto& c : cases) {
        resetLink();
        write(devsFile({{QStringLiteral("a"), c.data}}));
        auto list = load();
        ASSERT_EQ(list->count(), 1) << c.data;
        EXPECT_EQ(list->at(0)->station(), c.station) << c.data;
        EXPECT_EQ(list->at(0)->imageByte(59), c.byte59) << c.data;
        EXPECT_EQ(list->at(0)->imageWord(devdata::kMaxHz), c.maxHz) << c.data;
        EXPECT_EQ(logCount(QStringLiteral("GetJSON")), 0) << c.data;
    }
}

// listPosition has to fit in a byte and starts at 1, so 255 devices is the limit. Of the 256
// entries the last is refused with one log entry, and addDevice() then returns null without
// changing the count.
TEST_F(DeviceListFile, PositionsBeyondAByteAreRefused) {
    QList<QPair<QString, QString>> many;
    for (int i = 0; i < 256; ++i)
        many.append({QStringLiteral("d%1").arg(i), image(uint8_t(i))});
    write(devsFile(many));
    auto list = load();
    EXPECT_EQ(list->count(), 255);
    EXPECT_EQ(list->at(254)->listPosition, 255);
    EXPECT_EQ(logCount(QStringLiteral("GetJSON")), 1);
    EXPECT_FALSE(list->canAdd());
    EXPECT_EQ(list->addDevice(std::make_unique<Device>(QStringLiteral("x"), image(9))), nullptr);
    EXPECT_EQ(list->count(), 255);
}

TEST_F(DeviceListFile, FailedSaveIsLoggedAndLeavesFileAlone) {
    write(devsFile({{QStringLiteral("a"), image(1)}}));
    const QByteArray before = read();
    // Stays unchanged through the whole test, so the explicit saveFile() calls are what is being
    // tested, not the save on destruction.
    DeviceList list(dir.path(), true);
    // A directory where the file should be: nothing can be written there.
    const QString blocked = dir.filePath(QStringLiteral("Lst/blocked"));
    QDir().mkpath(blocked);
    EXPECT_FALSE(list.saveFile(blocked));
    EXPECT_EQ(logCount(QStringLiteral("SaveJSON")), 1);
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_EQ(read(), before);
    // A successful save leaves no temporary file behind.
    EXPECT_TRUE(list.saveFile(path()));
    // QDir::Files leaves out the blocked folder, so the list file must be the single name found.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Lst"))).entryList(QDir::Files),
              QStringList{QStringLiteral("dJSON.dll")});
}

// For each case, devices plus unread equals the number of elements in the file, as in 255 + 45 =
// 300.
struct PartlyBadCase {
    const char* what;
    QByteArray content;
    int devices; // devices loaded
    int unread;  // elements kept unread
};

// A file that did not load completely is never cut down: what could not be read is written back.
TEST_F(DeviceListFile, PartlyBadFileKeepsTheUnreadEntriesOnSave) {
    QList<QPair<QString, QString>> many;
    for (int i = 0; i < 300; ++i)
        many.append({QStringLiteral("d%1").arg(i), image(uint8_t(1 + i % 200))});
    // Digit 7 is the second digit of byte 3, so the text keeps its right length and fails on its
    // content alone.
    QString badHex = image(2);
    badHex[7] = u'G';
    const PartlyBadCase cases[] = {
        {"bad hex in entry 2 of 3",
         devsFile({{QStringLiteral("a"), image(1)},
                   {QStringLiteral("b"), badHex},
                   {QStringLiteral("c"), image(3)}}),
         2, 1},
        {"more than 255 entries", devsFile(many), 255, 45},
        {"values not texts",
         QByteArray("{\"Devs\":[{\"Name\":\"a\",\"Data\":\"01\"},{\"Name\":7,\"Data\":\"02\"},"
                    "{\"Name\":\"c\",\"Data\":[3]},{\"Name\":\"d\",\"Data\":\"04\"},null]}"),
         2, 3},
    };
    for (const auto& c : cases) {
        resetLink();
        write(c.content);
        // Taken before the list is loaded, as the reference for what must survive the save. The
        // last case has no byte-order mark, so the three bytes are skipped only when present.
        const QJsonArray before =
            QJsonDocument::fromJson(read().startsWith("\xEF\xBB\xBF") ? read().mid(3) : read())
                .object()
                .value(QStringLiteral("Devs"))
                .toArray();
        {
            auto list = load();
            EXPECT_EQ(list->count(), c.devices) << c.what;
            EXPECT_EQ(list->unreadElements().size(), c.unread) << c.what;
            EXPECT_GE(logCount(QStringLiteral("GetJSON")), 1) << c.what;
            for (int i = 0; i < messageLog().count(); ++i) {
                if (messageLog().at(i)->source == QStringLiteral("GetJSON")) {
                    EXPECT_TRUE(messageLog().at(i)->text.startsWith(QStringLiteral("Lst/dJSON.dll: ")))
                        << messageLog().at(i)->text.toStdString();
                }
            }
            // Something changes: the first device is renamed.
            list->at(0)->name = QStringLiteral("renamed");
            // Renaming through the public field does not pass through the list, so the flag must
            // be set by hand to trigger the save.
            list->changed = true;
        }
        const QJsonArray after =
            QJsonDocument::fromJson(read().mid(3)).object().value(QStringLiteral("Devs")).toArray();
        // Equal size means that nothing was dropped and nothing was written twice.
        ASSERT_EQ(after.size(), before.size()) << c.what;
        EXPECT_EQ(after[0].toObject().value(QStringLiteral("Name")).toString(), QStringLiteral("renamed"));
        // Every element of the old file that was not loaded is in the new one, unchanged.
        for (const auto& v : before) {
            const QJsonObject o = v.toObject();
            // Looks at the value types alone. An entry with bad hex counts as loadable here
            // because both values are strings, so it gets its own check further down.
            const bool loadable = v.isObject() && o.value(QStringLiteral("Name")).isString() &&
                                  o.value(QStringLiteral("Data")).isString();
            if (!loadable) {
                EXPECT_TRUE(after.contains(v)) << c.what;
            }
        }
        // Loaded devices are written first and unread elements after them, so the order a, b, c
        // becomes a, c, b, with the bad b at index 2.
        if (QByteArray(c.what).startsWith("bad hex")) {
            EXPECT_EQ(after[2].toObject().value(QStringLiteral("Data")).toString(), badHex);
            EXPECT_EQ(after[1].toObject().value(QStringLiteral("Name")).toString(), QStringLiteral("c"));
        }
        // Loaded again, the same devices and the same unread elements.
        auto again = load();
        // Since the loaded devices come first in the saved file, a second load splits it the same
        // way, and repeated saves do not lose or shift entries.
        EXPECT_EQ(again->count(), c.devices) << c.what;
        EXPECT_EQ(again->unreadElements().size(), c.unread) << c.what;
    }
}

// When the text cannot be parsed there are no single elements to carry over, so the list blocks
// saving altogether instead of replacing the file with the little it knows.
TEST_F(DeviceListFile, UnparsableFileIsNeverSavedOver) {
    const QByteArray broken =
        devsFile({{QStringLiteral("a"), image(1)}, {QStringLiteral("b"), image(2)}}).left(58);
    write(broken);
    {
        auto list = load();
        EXPECT_TRUE(list->saveBlocked());
        ASSERT_GE(messageLog().count(), 1);
        EXPECT_TRUE(messageLog().at(0)->text.startsWith(QStringLiteral("Lst/dJSON.dll: ")))
            << messageLog().at(0)->text.toStdString();
        // Gives the list a real change to save, so the refusal that follows is due to the block
        // and not to a lack of changes.
        list->addDevice(std::make_unique<Device>(QStringLiteral("new"), image(5)));
        EXPECT_FALSE(list->saveIfChanged());
    }
    // Read after the block has ended, so the destructor's chance to save is covered as well as the
    // explicit call.
    EXPECT_EQ(read(), broken);
    // A lower bound, because both the explicit call and the destructor may log a refusal.
    EXPECT_GE(logCount(QStringLiteral("SaveJSON")), 1);
    bool said = false;
    for (int i = 0; i < messageLog().count(); ++i)
        said = said || messageLog().at(i)->text.contains(QStringLiteral("Lst/dJSON.dll: not saved"));
    EXPECT_TRUE(said);
}

// A save must keep root members that the list does not use. Version would vanish if the file were
// rebuilt from the devices alone.
TEST_F(DeviceListFile, OtherRootKeysAreKept) {
    write("{\"Version\":3,\"Devs\":[{\"Name\":\"a\",\"Data\":\"01\"}]}");
    {
        auto list = load();
        list->changed = true;
    }
    EXPECT_EQ(QJsonDocument::fromJson(read().mid(3)).object().value(QStringLiteral("Version")).toInt(), 3);
}

// Modbus uses address 0 for broadcast and reserves 248 to 255, leaving 1 to 247 for single
// devices. Entries with other stations still load, so the user can see them, but each one is
// logged.
TEST_F(DeviceListFile, BroadcastAndReservedStationsAreShownButNeverAddressed) {
    write(devsFile({{QStringLiteral("bcast"), image(0)},
                    {QStringLiteral("ok"), image(1)},
                    {QStringLiteral("r248"), image(248)},
                    {QStringLiteral("r255"), image(255)},
                    {QStringLiteral("last"), image(247)}}));
    auto list = load();
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(logCount(QStringLiteral("Station")), 3);
    bool named = false;
    for (int i = 0; i < messageLog().count(); ++i) {
        const QString t = messageLog().at(i)->text;
        named = named || (t.contains(QStringLiteral("bcast")) && t.contains(QStringLiteral("station 0")) &&
                          t.startsWith(QStringLiteral("Lst/dJSON.dll")));
    }
    EXPECT_TRUE(named);
    // Station 250 is not in the loaded list, so the refusal depends on the number and not on a
    // matching device. Functions 3 and 6 are the Modbus register read and single register write.
    for (uint8_t s : {0, 248, 250, 255}) {
        EXPECT_FALSE(bus().queueRequest(s, 3, 0x1000, 1, 100)) << int(s);
        EXPECT_FALSE(bus().queueRequest(s, 6, 0x2000, 1, 3)) << int(s);
        EXPECT_FALSE(bus().queueWrite32(s, 0x2000, 1, 3)) << int(s);
    }
    // A refused request must leave nothing behind in either queue, not just return false.
    EXPECT_TRUE(bus().queues.cyclic.empty());
    EXPECT_TRUE(bus().queues.oneShot.empty());
    // 1 and 247 are the two ends of the permitted range.
    EXPECT_TRUE(bus().queueRequest(1, 3, 0x1000, 1, 100));
    EXPECT_TRUE(bus().queueRequest(247, 6, 0x2000, 1, 3));
}

// The cut affects the name held in memory, while the full text from the file is kept for saving.
// Otherwise changing one device would shorten the names of the others.
TEST_F(DeviceListFile, HugeNamesAreShownCutAndWrittenBackWhole) {
    const QString huge(5'000'000, u'x');
    // Both long names are equal once cut, so the extra y at the end of the third shows that each
    // device gets back its own full text.
    write(devsFile({{huge, image(1)}, {QStringLiteral("b"), image(2)}, {huge + u'y', image(3)}}));
    {
        auto list = load();
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->at(0)->name.size(), DeviceList::kMaxNameLength);
        EXPECT_EQ(list->at(2)->name.size(), DeviceList::kMaxNameLength);
        EXPECT_EQ(logCount(QStringLiteral("GetJSON")), 1); // once for all names
        // Changes the short-named device only, which forces a save while both cut names stay as
        // loaded.
        list->at(1)->name = QStringLiteral("bb");
        list->changed = true;
    }
    const QJsonArray devs =
        QJsonDocument::fromJson(read().mid(3)).object().value(QStringLiteral("Devs")).toArray();
    ASSERT_EQ(devs.size(), 3);
    EXPECT_EQ(devs[0].toObject().value(QStringLiteral("Name")).toString(), huge);
    EXPECT_EQ(devs[1].toObject().value(QStringLiteral("Name")).toString(), QStringLiteral("bb"));
    EXPECT_EQ(devs[2].toObject().value(QStringLiteral("Name")).toString(), huge + u'y');
    // A cut name the user changed is written as changed.
    {
        auto list = load();
        list->at(0)->name = QStringLiteral("short");
        list->changed = true;
    }
    EXPECT_EQ(QJsonDocument::fromJson(read().mid(3))
                  .object()
                  .value(QStringLiteral("Devs"))
                  .toArray()[0]
                  .toObject()
                  .value(QStringLiteral("Name"))
                  .toString(),
              QStringLiteral("short"));
}

// Holds a list built in memory, without reading a file. Its duplicate station lets the tests tell
// the first holder, at index 0, from the later one at index 2.
class StationLookups : public DeviceWorld {
protected:
    // Stations 5, 7, 5, 9 (a duplicate of 5 at the third position).
    void SetUp() override {
        DeviceWorld::SetUp();
        for (uint8_t s : {5, 7, 5, 9})
            list.addDevice(std::make_unique<Device>(QStringLiteral("s%1").arg(s), image(s)));
    }
    DeviceList list{QString(), false};
};

// A station look-up returns the first device in list order. A miss returns null and leaves the
// cache alone.
TEST_F(StationLookups, GetDeviceIndFindsFirstAndCaches) {
    EXPECT_EQ(list.byStation(5), list.at(0));
    EXPECT_EQ(list.byStation(9), list.at(3));
    EXPECT_EQ(list.lookupCache, list.at(3));
    EXPECT_EQ(list.byStation(9), list.at(3));
    EXPECT_EQ(list.byStation(5), list.at(0));
    EXPECT_EQ(list.byStation(8), nullptr);
    // Still on station 9 after the successful look-up of 5 and the failed one for 8.
    EXPECT_EQ(list.lookupCache, list.at(3));
    EXPECT_EQ(list.findStation(7), list.at(1));
}

TEST_F(StationLookups, LoadedDuplicateIsNotFoundThroughTheCache) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Lst"));
    // saveFile() takes the target path, so a list without a folder of its own can still produce a
    // file for the second list to load.
    list.saveFile(DeviceList::listFilePath(dir.path()));
    DeviceList loaded(dir.path());
    EXPECT_EQ(loaded.byStation(5), loaded.at(0));
    EXPECT_EQ(loaded.byStation(9), loaded.at(3));
}

// The step starts from the first device with the given station, so 5 leads to index 1 although
// index 2 holds 5 too. The last device leads back to the first, an unknown station such as 100
// also gives the first, and an empty list gives null.
TEST_F(StationLookups, GetNextWraps) {
    EXPECT_EQ(list.nextAfter(5), list.at(1));
    EXPECT_EQ(list.nextAfter(7), list.at(2));
    EXPECT_EQ(list.nextAfter(9), list.at(0));
    EXPECT_EQ(list.nextAfter(100), list.at(0));
    DeviceList empty(QString(), false);
    EXPECT_EQ(empty.nextAfter(1), nullptr);
}

TEST_F(StationLookups, DeleteRemovesFirstAndWarnsHolders) {
    Device* firstRaw = list.at(0);
    // QPointer turns null when the object is destroyed, which shows that removal deletes the
    // device and does not merely unlink it. The raw address is kept beside it for comparison with
    // what the signal reported.
    QPointer<Device> first = firstRaw;
    Device* second5 = list.at(2);
    std::vector<Device*> warned;
    QObject::connect(&list, &DeviceList::deviceAboutToBeRemoved, [&](Device* d) { warned.push_back(d); });
    list.byStation(5); // cache designates the device about to go
    // Adding the devices in SetUp() set the flag, so it is cleared to show that removal sets it
    // again.
    list.changed = false;
    EXPECT_TRUE(list.removeStation(5));
    EXPECT_EQ(warned, std::vector<Device*>{firstRaw});
    EXPECT_TRUE(first.isNull());
    // A cache still holding the deleted device would hand out a dangling pointer at the next
    // look-up.
    EXPECT_EQ(list.lookupCache, nullptr);
    EXPECT_TRUE(list.changed);
    EXPECT_EQ(list.count(), 3);
    // With the first holder gone, the duplicate becomes the one found for station 5.
    EXPECT_EQ(list.byStation(5), second5);
    EXPECT_FALSE(list.removeStation(42));
    EXPECT_TRUE(list.removeDevice(second5));
    EXPECT_FALSE(list.removeDevice(second5));
    EXPECT_EQ(list.byStation(5), nullptr);
}

// Positions are not renumbered on removal. After position 1 is removed the devices hold 2 to 5;
// the count plus one would give 5, which is taken, so the next device gets 6.
TEST_F(StationLookups, AddGivesNextPosition) {
    std::vector<Device*> added;
    QObject::connect(&list, &DeviceList::deviceAdded, [&](Device* d) { added.push_back(d); });
    Device* d = list.addDevice(std::make_unique<Device>(QStringLiteral("new"), image(11)));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->listPosition, 5);
    EXPECT_EQ(added, std::vector<Device*>{d});
    EXPECT_EQ(list.findByName(QStringLiteral("new")), d);
    EXPECT_EQ(list.indexOf(d), 4);
    EXPECT_EQ(list.addDevice(nullptr), nullptr);
    // After a removal the next device takes a position no remaining device holds (its
    // animation's default place is its own).
    ASSERT_TRUE(list.removeDevice(list.at(0)));
    Device* after = list.addDevice(std::make_unique<Device>(QStringLiteral("after"), image(12)));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->listPosition, 6);
}

// A port that records writes; replies are delivered by the test.
class FakePort : public CommPort {
public:
    bool open(QString* = nullptr) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    bool write(const uint8_t* data, int len) override {
        // Copies the bytes, so the record does not depend on the caller's buffer after the call.
        written.emplace_back(data, data + len);
        return true;
    }
    bool allWritten() const override { return true; }
    // Completes a frame given without its checksum and delivers it through onData() as if it had
    // arrived on the line. The CRC is computed before anything is appended and goes low byte
    // first, as Modbus RTU requires.
    void reply(std::vector<uint8_t> frame) {
        const uint16_t crc = modbusCrc(frame.data(), frame.size());
        frame.push_back(uint8_t(crc & 0xFF));
        frame.push_back(uint8_t(crc >> 8));
        onData(frame.data(), int(frame.size()));
    }
    std::vector<std::vector<uint8_t>> written;
};

// Follows one read from the queue through the port and back. The event handler copies the device's
// values while it runs, because a look afterwards could not tell whether decoding came before or
// after the event.
TEST_F(StationLookups, SchedulerDecodesIntoTheDeviceBeforeRaisingEvents) {
    FakePort port;
    list.setBus(&bus());
    PollScheduler sched(bus(), &port, &list, false);
    Device* dev = list.at(3); // station 9
    dev->values.push_back(entry(0x7000));
    uint16_t seenValue = 0;
    Device* seenDev = nullptr;
    int seenBits = 0;
    uint16_t runningAtEvent = 0;
    QObject::connect(&list, &DeviceList::statusChanged, [&](Device* d, int bits) {
        // The bits of separate signals are combined, so the checks below cover the total and not
        // the number of signals.
        if (d == dev) seenBits |= bits;
    });
    sched.onReplyForMain = [&](const ReplyEvent& e) {
        seenDev = e.device;
        seenValue = e.device->valueOf(e.address);
        runningAtEvent = e.device->runningValue;
    };
    bus().queueRequest(9, 3, 0x7000, 2, 0);
    // The bound of 20 ticks makes a scheduler that sends nothing fail at the next check instead of
    // looping forever.
    for (int i = 0; i < 20 && port.written.empty(); ++i)
        sched.onTick();
    ASSERT_EQ(port.written.size(), 1u);
    // Set between request and reply, so the value 77 in lastReplyTick must come from the moment of
    // the reply.
    bus().counters.secondsTick = 77;
    // Station 9, function 3, four data bytes, then two registers high byte first: 0x01F4 is 500
    // for 0x7000 and 0x0005 is 5 for 0x7001.
    port.reply({9, 3, 4, 0x01, 0xF4, 0x00, 0x05});
    EXPECT_EQ(seenDev, dev);
    EXPECT_EQ(seenValue, 500);
    EXPECT_EQ(dev->valueOf(0x7001), 5);
    EXPECT_EQ(dev->lastReplyTick, 77);
    // The device list applied the status registers before anyone was told, and said what changed.
    EXPECT_EQ(runningAtEvent, 500);
    EXPECT_EQ(seenBits, 4);
    // Decoding the same value a second time finds no difference, so it reports no changed bits.
    EXPECT_EQ(dev->decodeStatus(0x7000), 0);

    // The port is lost: the values are forgotten and the change is told like a reply's.
    seenBits = 0;
    list.forgetReadValues();
    EXPECT_EQ(dev->runningValue, 0);
    // 6 is 4 + 2: forgetting the values reports the bit seen with the reply and one more.
    EXPECT_EQ(seenBits, 6);
}

// The frame length decides whether the list stores the registers. With 3 header bytes and 2 for
// the CRC, 96 data bytes make 101 and are left alone, while 92 make 97 and add 46 values to a
// device that had none.
TEST_F(StationLookups, LongRepliesAreLeftToTheWindows) {
    Device* dev = list.at(1);
    std::vector<uint8_t> frame(256, 0);
    frame[0] = 7;
    frame[1] = 3;
    frame[2] = 96; // 48 registers: 101 bytes
    list.decodeReply(dev, 0x100, frame.data(), 101);
    EXPECT_TRUE(dev->values.empty());
    frame[2] = 92; // 46 registers: 97 bytes
    list.decodeReply(dev, 0x100, frame.data(), 97);
    EXPECT_EQ(dev->values.size(), 46u);
    // A reply without a matching device must be accepted and ignored, without touching the null
    // pointer.
    list.decodeReply(nullptr, 0x100, frame.data(), 97);
}

} // namespace

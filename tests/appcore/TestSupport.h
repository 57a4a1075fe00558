#pragma once
// Shared helpers of the shell tests: a fresh world per test, log inspection, a port double,
// and a program folder holding a copy of the shipped data set.

#include "Bus.h"
#include "CommPort.h"
#include "ParamDb.h"
#include "Preferences.h"
#include "ShellWorld.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>

// Readable QStrings in test messages and failures.
#include "QStringPrinting.h"

inline void resetAllWorlds() {
    resetMessageLog();
    resetShellWorld();
    resetPreferences();
    resetParamDb();
}

// As if the user had changed every stored value: shutdown writes every group.
inline void markEveryGroupChanged(StoredSettings& s) {
    for (SettingsGroupState* g : std::initializer_list<SettingsGroupState*>{
             &s.branding, &s.mainWindow, &s.layout, &s.monitor, &s.link, &s.parameterList, &s.faultLog,
             &s.batch, &s.readout, &s.oscilloscope, &s.registerWindows, &s.report})
        g->markChanged();
}

inline bool logHas(const QString& text) {
    for (const auto& m : messageLog().entries)
        if (m->text == text) return true;
    return false;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class FakePort : public CommPort {
public:
    bool open(QString* = nullptr) override { return opened = true; }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    bool write(const uint8_t*, int len) override { return opened && len > 0; }
    bool allWritten() const override { return true; }
    bool opened = false;
};

// A temporary program folder with Lst/ copied from the build's data set.
class ProgramDir {
public:
    ProgramDir() {
        QDir src(QStringLiteral(DD_TEST_LST));
        QDir().mkpath(dir.filePath("Lst"));
        for (const QString& f : src.entryList(QDir::Files))
            QFile::copy(src.filePath(f), dir.filePath("Lst/" + f));
    }
    QString path() const { return dir.path() + '/'; }
    QString lst(const QString& name) const { return dir.filePath("Lst/" + name); }
    QTemporaryDir dir;
};

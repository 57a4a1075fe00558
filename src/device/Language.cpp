/*
 * Switches the language by swapping a pair of Qt translators kept in one static record, whose name
 * says which language is installed. applyLanguage() stores the preference, removes the old pair
 * and loads the new one. LanguageScope goes through it on entry and restores the earlier state on
 * exit.
 */
#include "Language.h"

#include "Preferences.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {
struct InstalledTranslators {
    QString name;
    std::unique_ptr<QTranslator> own; // DriveDesk's texts, from the resource built from the .ts file
    std::unique_ptr<QTranslator> qt;  // Qt's own texts (qtbase_<locale>.qm of the system's Qt)
};

InstalledTranslators& installedTranslators() {
    static InstalledTranslators t;
    return t;
}

void removeTranslators() {
    InstalledTranslators& t = installedTranslators();
    if (t.own) QCoreApplication::removeTranslator(t.own.get());
    if (t.qt) QCoreApplication::removeTranslator(t.qt.get());
    // The name is cleared too: an empty name means nothing is installed, which LanguageScope
    // tests.
    t = InstalledTranslators{};
}

std::unique_ptr<QTranslator> loadTranslator(const QString& file, const QString& folder) {
    auto t = std::make_unique<QTranslator>();
    // A file that does not load gives a null pointer, which removeTranslators() skips. The
    // language name is recorded all the same, so the next call for that language does not try
    // again.
    if (!t->load(file, folder)) return nullptr;
    QCoreApplication::installTranslator(t.get());
    return t;
}
} // namespace

void applyLanguage(bool english) {
    preferences().english = english;
    InstalledTranslators& t = installedTranslators();
    const QString name = english ? QStringLiteral("en") : QStringLiteral("zh_CN");
    if (t.name == name && QCoreApplication::instance()) return;
    removeTranslators();
    if (!QCoreApplication::instance()) return; // nothing to install into (no application yet)
    t.name = name;
    t.own = loadTranslator(QStringLiteral("drivedesk_") + name, QStringLiteral(":/i18n"));
    t.qt =
        loadTranslator(QStringLiteral("qtbase_") + name, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

LanguageScope::LanguageScope(bool english)
    : m_english(preferences().english), m_installed(!installedTranslators().name.isEmpty()) {
    applyLanguage(english);
}

LanguageScope::~LanguageScope() {
    if (m_installed) {
        applyLanguage(m_english);
    } else {
        // applyLanguage() would install a translator where there was none before, so the
        // preference is put back by hand.
        removeTranslators();
        preferences().english = m_english;
    }
}

QString languageName() {
    return preferences().english ? QStringLiteral("en") : QStringLiteral("zh_CN");
}

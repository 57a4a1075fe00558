#pragma once
// The language of the program's texts. Texts are written in English in the sources and go through
// Qt's translation system (tr(), QCoreApplication::translate()); the Chinese texts live in
// translations/drivedesk_zh_CN.ts, built into the program as a .qm resource. A further language
// needs only its own .ts file.
//
// applyLanguage() is the one place that switches: it installs the translator for DriveDesk's own
// texts and Qt's (the buttons of message boxes, the file and colour dialogs) and records the choice
// in preferences().english, the stored setting. It needs a QCoreApplication; the program, drivectl
// and the tests call it once the settings are read.

#include <QString>

// Chinese (the default) or English.
void applyLanguage(bool english);

// The locale name of the language in use ("zh_CN" or "en").
QString languageName();

// A language for a while: what drivectl produces in the user's language (the report) or in the
// language of the program's own files, while its own messages stay English. The language before,
// or no translation at all, comes back at the end of the scope.
class LanguageScope {
public:
    explicit LanguageScope(bool english);
    ~LanguageScope();
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    bool m_english;
    bool m_installed;
};

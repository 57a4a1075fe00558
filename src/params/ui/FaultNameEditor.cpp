/*
 * Stores one fault name per showing. prepare notes the family and empties the boxes, edit then
 * runs the dialog modally, and onSave parses the input, looks the code up in the database and
 * inserts, updates or leaves the row. onSave works on the family noted by prepare, so prepare must
 * run first. The dialog is accepted only after a successful write.
 */
#include "FaultNameEditor.h"

#include "Dialogs.h"
#include "EditorTexts.h"
#include "ParamDb.h"
#include "Preferences.h"
#include "TableEditRules.h"
#include "WindowHost.h"
#include "ui_FaultNameEditor.h"

FaultNameEditor::FaultNameEditor(WindowHost& host, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::FaultNameEditor>()), m_host(host) {
    m_ui->setupUi(this);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &FaultNameEditor::onSave);
}

FaultNameEditor::~FaultNameEditor() = default;

void FaultNameEditor::applyLanguage() {
    // Read at every showing, so that a language change reaches a kept window.
    m_ui->retranslateUi(this);
}

void FaultNameEditor::prepare(const QString& family) {
    applyLanguage();
    m_family = family;
    m_ui->codeEdit->clear();
    m_ui->nameEdit->clear();
    m_ui->codeEdit->setFocus();
}

bool FaultNameEditor::edit(const QString& family) {
    prepare(family);
    return exec() == QDialog::Accepted;
}

void FaultNameEditor::onSave() {
    const QString name = m_ui->nameEdit->text();
    const auto code = faultNameInput(m_family, m_ui->codeEdit->text(), name);
    if (!code) {
        m_host.dialogs().inform(this, QStringLiteral("input data illegal"));
        return;
    }
    // Two separate answers from the lookup: found tells whether the code has a row, which decides
    // between insert and update, and error tells that the database could not answer at all.
    bool found = false;
    QString error;
    const QString stored = faultName(m_family, *code, &found, &error);
    if (!error.isEmpty()) {
        m_host.dialogs().warn(this, databaseProblem(error));
        return;
    }
    const FaultNameSave what = faultNameSave(found, stored, name);
    // Nothing to write, so the dialog stays open without being accepted.
    if (what == FaultNameSave::Keep) return;
    const bool saved = what == FaultNameSave::Insert ? addFaultName(m_family, *code, name, &error)
                                                     : updateFaultName(m_family, *code, name, &error);
    if (!saved) {
        m_host.dialogs().warn(this, databaseProblem(error));
        return;
    }
    m_host.status(StatusSlot::Notice, what == FaultNameSave::Insert ? QStringLiteral("INSERT success")
                                                                    : QStringLiteral("UPDATE success"));
    accept();
}

/*
 * Edits one row of a monitoring grid. prepare keeps the grid type and position as the row's key
 * and puts the present values in the boxes, edit runs the dialog modally, and onSave parses the
 * boxes and updates the row under that key. The dialog is accepted only after a successful write,
 * which is what makes edit return true.
 */
#include "MonitorRowEditor.h"

#include "Dialogs.h"
#include "EditorTexts.h"
#include "ParamDb.h"
#include "Preferences.h"
#include "TableEditRules.h"
#include "WindowHost.h"
#include "ui_MonitorRowEditor.h"

MonitorRowEditor::MonitorRowEditor(WindowHost& host, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::MonitorRowEditor>()), m_host(host) {
    m_ui->setupUi(this);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &MonitorRowEditor::onSave);
    connect(m_ui->addressEdit, &QLineEdit::returnPressed, this, &MonitorRowEditor::onSave);
}

MonitorRowEditor::~MonitorRowEditor() = default;

void MonitorRowEditor::applyLanguage() {
    // Read at every showing, so that a language change reaches a kept window.
    m_ui->retranslateUi(this);
}

void MonitorRowEditor::prepare(const QString& type, const QString& title, int position, uint16_t address,
                               uint16_t code) {
    applyLanguage();
    m_type = type;
    m_position = position;
    m_ui->titleEdit->setText(title);
    m_ui->addressEdit->setText(QString::number(address));
    m_ui->formatCodeEdit->setText(QString::number(code));
}

bool MonitorRowEditor::edit(const QString& type, const QString& title, int position, uint16_t address,
                            uint16_t code) {
    prepare(type, title, position, address, code);
    return exec() == QDialog::Accepted;
}

void MonitorRowEditor::onSave() {
    const auto input = monitorRowInput(m_ui->addressEdit->text(), m_ui->formatCodeEdit->text());
    // Address or format text that does not parse ends the save here, with the boxes left as typed.
    if (!input) return;
    GridRow row;
    row.Name = m_ui->titleEdit->text();
    row.Ind = input->address;
    row.dot = input->code;
    QString error;
    if (!updateMonitorRow(m_type, m_position, row, &error)) {
        // A failed update keeps the dialog open with the typed values, so saving can be tried
        // again.
        m_host.dialogs().warn(this, databaseProblem(error));
        return;
    }
    accept();
}

#include "SurveyKeeping.h"

#include "LogWindow.h"
#include "NumberTexts.h"
#include "SaveFiles.h"
#include "SheetExport.h"
#include "Survey.h"
#include "TCommands.h"
#include "TForm.h"

SurveyKeeping::SurveyKeeping(TForm& form, Survey& survey, TControl* chart, TControl* tracing)
    : m_form(form), m_survey(survey), m_dialogs(&SystemFileDialogs()) {
    survey.SetRecord(&m_record);
    TSheetContent content;
    content.Chart = chart;
    content.Tracing = tracing;
    content.Summary = [this] { return Summary(); };
    m_export = std::make_unique<TSheetExport>(form, content);
    m_commands = std::make_unique<TCommands>(form, std::vector<TControl*>{chart, tracing});
    m_commands->Add("Сохранить карту…", "Ctrl+S", [this] { m_export->Save(); });
    m_commands->Add("Печать…", "Ctrl+P", [this] { m_export->Print(); });
    m_commands->Add("Журнал…", "Ctrl+L", [this] { ShowLog(); });
    m_record.OnAdded = [this](const SurveyEvent&) {
        if (m_log) {
            m_log->RecordGrew();
        }
    };
}

SurveyKeeping::~SurveyKeeping() {
    m_survey.SetRecord(nullptr);
}

void SurveyKeeping::SetDialogs(TFileDialogs& dialogs) {
    m_dialogs = &dialogs;
    m_export->SetDialogs(dialogs);
    if (m_log) {
        m_log->SetDialogs(dialogs);
    }
}

bool SurveyKeeping::Busy() const {
    return m_export->Busy();
}

void SurveyKeeping::ShowLog() {
    if (!m_log) {
        m_log = std::make_unique<TLogWindow>(m_form, m_record);
        m_log->SetDialogs(*m_dialogs);
    }
    m_log->Show();
}

std::string SurveyKeeping::Summary() const {
    std::string lines;
    for (const std::string& line : m_record.LinesRun()) {
        lines += (lines.empty() ? "" : ", ") + line;
    }
    return "галсы: " + (lines.empty() ? std::string("нет") : lines) +
           " — ОМС: " + IntToStr(m_record.Count(SurveyEvent::Kind::Fix)) +
           ", промеров: " + IntToStr(m_record.Count(SurveyEvent::Kind::Sounding));
}

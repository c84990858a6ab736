#include "SurveyKeeping.h"

#include "LogWindow.h"
#include "NumberTexts.h"
#include "SheetCommands.h"
#include "SheetExport.h"
#include "Survey.h"
#include "TPanel.h"
#include "Unit1.h"

SurveyKeeping::SurveyKeeping(TForm1& form) : m_form(form) {
    form.Exercise().SetRecord(&m_record);
    TSheetContent content;
    content.Chart = form.Panel2;
    content.Tracing = form.Panel5;
    content.Summary = [this] { return Summary(); };
    m_export = std::make_unique<TSheetExport>(form, content);
    m_commands = std::make_unique<TSheetCommands>(form, std::vector<TControl*>{form.Panel2, form.Panel5});
    m_commands->OnSave = [this] { m_export->Save(); };
    m_commands->OnPrint = [this] { m_export->Print(); };
    m_commands->OnLog = [this] { ShowLog(); };
    m_record.OnAdded = [this](const SurveyEvent& event) {
        if (m_log) {
            m_log->AddRow(m_record.Row(event));
        }
    };
}

SurveyKeeping::~SurveyKeeping() {
    m_form.Exercise().SetRecord(nullptr);
}

void SurveyKeeping::ShowLog() {
    if (!m_log) {
        m_log = std::make_unique<TLogWindow>(m_form, SurveyRecord::Columns());
        for (const SurveyEvent& event : m_record.Events()) {
            m_log->AddRow(m_record.Row(event));
        }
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

#pragma once

#include "controls/GeneralDlg.h"

#include <string>

// The base of the dialog in which the planner picks the values an output is written for. It
// fixes the template and holds the texts exchanged with the caller; the option dialog built on
// it supplies the behaviour.
class CDlgWriteIf : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 5103;

    explicit CDlgWriteIf(QWidget* parent = nullptr);

    // "ORDER" or "RESOURCE", set by the caller.
    void SetEntityKind(const std::string& kind) { m_entityKind = kind; }
    const std::string& GetEntityKind() const { return m_entityKind; }
    void SetVariable(const std::string& variable) { m_variable = variable; }
    const std::string& GetVariable() const { return m_variable; }
    // Put around values of text variables.
    void SetQuote(const std::string& quote) { m_quote = quote; }
    const std::string& GetQuote() const { return m_quote; }
    // The result; empty means no restriction.
    void SetCondition(const std::string& condition) { m_condition = condition; }
    const std::string& GetCondition() const { return m_condition; }

  private:
    std::string m_entityKind;
    std::string m_variable;
    std::string m_quote;
    std::string m_condition;
};

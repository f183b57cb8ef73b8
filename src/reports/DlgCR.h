#pragma once

#include "KLV/AdoDB.h"
#include "controls/GeneralDlg.h"
#include "reports/ReportEngine.h"

#include <functional>
#include <string>
#include <vector>

// The modal dialog that shows one report: it opens the report's layout with the report engine,
// runs the report's SQL through its database connection, gives the rows and the parameters to
// the report and shows it. What it loads comes from the seven sources below, which are empty
// here; a report definition fills them (CCustomReport). A load that fails shows its message and
// closes the dialog, never half loaded.
class CDlgCR : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 410;
    static constexpr int kViewerId = 1880;

    explicit CDlgCR(QWidget* parent = nullptr);
    ~CDlgCR() override;

    virtual std::string GetReportTitle() { return {}; }
    virtual std::string GetSqlSentence() { return {}; }
    // The texts bound to the sentence's '?', in order.
    virtual std::vector<std::string> GetSqlParameters() { return {}; }
    virtual std::string GetReportFileName() { return {}; }
    virtual void SetReportParameters(IReportParameters& report) { (void)report; }
    virtual bool IsPromptingEnabled() { return false; }
    virtual void LoadLabels(std::vector<std::string>& labels) { (void)labels; }
    virtual std::string GetConnection() { return {}; }

    // True when the report is shown.
    bool LoadReport();

    // Makes the engine of the next load (tests record with their own); the data-table engine
    // without one.
    using EngineFactory = std::function<ReportEnginePtr()>;
    static void SetEngineFactory(EngineFactory factory);
    IReportEngine* Engine() const { return m_engine.get(); }
    const std::string& GetReportPath() const { return m_reportPath; }

    // 0: a dialog that never loads.
    int m_loadOnOpen = 1;

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnSize(int width, int height) override;

  private:
    // Shows the message; the load then fails.
    bool Fail(const char* key, const std::string& text);
    bool RunSql(const std::string& sql, std::vector<std::string> parameters, TReportData& data);

    std::string m_reportPath;
    ReportEnginePtr m_engine;
    CAdoDBPtr m_database;
};

void RegisterDlgCRForm();

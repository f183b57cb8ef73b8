#pragma once

#include "reports/ReportEngine.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QTableView;
class QWidget;

// The rows of a report as one table model: a 20,000-row result is one model in one view.
class CReportTableModel : public QAbstractTableModel
{
    Q_OBJECT

  public:
    explicit CReportTableModel(std::shared_ptr<const TReportData> data, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::shared_ptr<const TReportData> m_data;
};

// The values one parameter field of the data-table engine was given.
class CRecordedParameterField : public IReportParameterField
{
  public:
    void SetCurrentValue(const std::string& value) override { m_values = {value}; }
    void AddCurrentValue(const std::string& value) override { m_values.push_back(value); }
    void AddCurrentRange(const trv::OleDate& start, const trv::OleDate& end,
                         int rangeKind) override;
    void AllowMultipleValues() override { m_multiple = true; }

    // The values as the report's header shows them, ", " joined.
    std::string Text() const;

  private:
    std::vector<std::string> m_values;
    bool m_multiple = false;
};

// The header and rows of a report laid out on PDF pages.
struct TPrintedReport
{
    std::string title;
    std::vector<std::string> parameterLines;
    std::shared_ptr<const TReportData> data;
};

// Prints the report to a PDF file, the title and parameters at the head of every page; the
// number of pages written, 0 when the file cannot be written.
int PrintReportToPdf(const TPrintedReport& report, const std::string& path);

// Our report engine. It does not interpret the layout file (it only checks that it opens): it
// shows the title, the parameter values and the rows in a table, and prints them to PDF.
class CDataTableEngine : public IReportEngine
{
  public:
    CDataTableEngine();
    ~CDataTableEngine() override;

    bool OpenReport(const std::string& layoutPath) override;
    void SetData(TReportData data) override;
    void SetParameterPrompting(bool enabled) override { m_prompting = enabled; }
    void SetTitle(const std::string& title) override;
    bool SetReportSource(QWidget& viewer) override;
    bool ViewReport() override;
    IReportParameterField* ParameterField(int number) override;

    // Writes the report to a PDF file; the pages written, 0 on failure.
    int Print(const std::string& path) const;
    // Asks the planner for a PDF file, prints and tells the pages written.
    void PrintAsked() const;
    // "n: values" of each parameter field in number order.
    std::vector<std::string> ParameterLines() const;
    bool IsPromptingEnabled() const { return m_prompting; }
    const TReportData& Data() const { return *m_data; }

  private:
    void BuildView(QWidget& viewer);

    std::string m_layoutPath;
    std::string m_title;
    std::shared_ptr<const TReportData> m_data;
    std::map<int, CRecordedParameterField> m_parameters;
    bool m_prompting = false;
    QPointer<QWidget> m_viewer;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_parametersLabel;
    QPointer<QTableView> m_table;
};

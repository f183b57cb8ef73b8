#pragma once

#include "platform/OleDate.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class QWidget;

// What a viewer report asks of a report engine: open a layout, take the rows as its data, take
// parameter values and the prompting switch, and show the report in the viewer's area.

// The rows of a report: column names and the cells as texts, row after row.
struct TReportData
{
    std::vector<std::string> columns;
    std::vector<std::string> cells;

    std::size_t RowCount() const { return columns.empty() ? 0 : cells.size() / columns.size(); }
    const std::string& Cell(std::size_t row, std::size_t column) const
    {
        return cells[row * columns.size() + column];
    }
};

// One parameter field of an opened report.
class IReportParameterField
{
  public:
    virtual ~IReportParameterField() = default;
    virtual void SetCurrentValue(const std::string& value) = 0;
    virtual void AddCurrentValue(const std::string& value) = 0;
    // `rangeKind` 2: both ends included.
    virtual void AddCurrentRange(const trv::OleDate& start, const trv::OleDate& end,
                                 int rangeKind) = 0;
    // Lets the field take more than one value.
    virtual void AllowMultipleValues() = 0;
};

// The parameter fields of an opened report, numbered from 1 as the layout counts them.
class IReportParameters
{
  public:
    virtual ~IReportParameters() = default;
    // Null when the report has no such field.
    virtual IReportParameterField* ParameterField(int number) = 0;
};

class IReportEngine : public IReportParameters
{
  public:
    // False when the layout file cannot be opened.
    virtual bool OpenReport(const std::string& layoutPath) = 0;
    virtual void SetData(TReportData data) = 0;
    virtual void SetParameterPrompting(bool enabled) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // Puts the report into the viewer's area; false when the viewer refuses it.
    virtual bool SetReportSource(QWidget& viewer) = 0;
    // False when the viewer cannot show it.
    virtual bool ViewReport() = 0;
};

using ReportEnginePtr = std::unique_ptr<IReportEngine>;

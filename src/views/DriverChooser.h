#pragma once

#include "document/DlgElegirConductor.h"
#include "views/InfoCommands.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLorriesDrivers;
class QDialog;
class QTreeWidget;
class QWidget;

// What the driver chooser lists for a pair: every pair's driver and the pair's trailer's lower
// deck (a crane may then come without a driver).
struct TDriverChoiceInput
{
    std::vector<info_commands::TChooserPair> pairs;
    double lowerDeckLength = 0;
};

TDriverChoiceInput ReadDriverChoice(const CLorriesDrivers& pairs, int row);

// The modal list of drivers to accompany a vehicle (form 732).
class CDriverChooserWindow : public CDlgElegirConductor
{
  public:
    using TSource = std::function<TDriverChoiceInput(int row)>;
    CDriverChooserWindow(QWidget* parent, TSource source);
    ~CDriverChooserWindow() override;

    bool DoModal(int row, const std::string& proposal, std::string& chosen) override;

    // The steps of DoModal, for tests: fill the list, then read the selected row.
    void Fill(int row, const std::string& proposal);
    info_commands::TDriverRow Choice() const;
    QDialog& Dialog() { return *m_dialog; }
    QTreeWidget& List() { return *m_list; }

  private:
    TSource m_source;
    std::unique_ptr<QDialog> m_dialog;
    QTreeWidget* m_list = nullptr;
    std::vector<info_commands::TDriverRow> m_rows;
    std::string m_crane;
};

#pragma once

#include "controls/Tab.h"
#include "document/ParametersStore.h"

#include <string>
#include <vector>

class QStandardItemModel;
class QTableView;

// The "ParametersExtended" page of the user parameters: every offered key of [Parameters] with
// its value editable in place, a search over the translated keys and each key's explanation.
// The rows are read again from the files at each showing, so edits not stored by OK are lost;
// the dialog writes the rows whose value changed.
class CDlgUserParametersExtended : public CTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 1922;
    static constexpr int kListId = 1857;
    static constexpr int kSearchId = 1881;
    static constexpr int kFindFirstId = 1328;
    static constexpr int kFindNextId = 12;
    static constexpr int kDescriptionId = 2169;

    // `planCopy`: the plan's parameters copy, empty when the plan was not loaded from a plan file.
    explicit CDlgUserParametersExtended(std::string planCopy);

    void FillParameterList();
    void OnParameterSelected();
    void OnFindFirst();
    void OnFindNext();
    // The rows with the values shown now.
    std::vector<TParameterRow> Rows() const;
    QTableView* List() const;

  protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void SetDefaultButton(int id);
    void OnSearchReturn();

    std::string m_planCopy;
    QStandardItemModel* m_model = nullptr;
    // The rows as loaded: key and loaded value; the shown value lives in the model.
    std::vector<TParameterRow> m_rows;
};

void RegisterUserParametersExtendedForm();

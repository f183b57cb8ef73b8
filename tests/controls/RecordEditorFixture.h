/*
 * Supplies a small but working record editor for tests. FixtureEditor builds three FieldPage
 * pages, each tied to one text of a TestRecord; loading hands the current record to all pages, and
 * saving writes each page's text back. RecordingPlan notes the plan's calls in a log, so that
 * tests can check their order. RecordEditorTest owns the records and the log, which the editor and
 * the plan only refer to. Records are added with Fill before Open, as the editor opens on the
 * first of them.
 */
#pragma once

#include "ControlsFixture.h"
#include "KLV/CriticalSection.h"
#include "controls/DataExchange.h"
#include "controls/GeneralPageContainerDlg.h"
#include "controls/Tab.h"
#include "platform/UserPrompt.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A record editor of the tests: records of three texts, one page a text.
inline constexpr unsigned kFirstPageTemplate = 9201; // pages use 9201, 9202, 9203
inline constexpr int kFieldEditId = 1002;            // bound to the page's text
inline constexpr int kLooseEditId = 1004;            // not bound by the page
inline constexpr const char* kRefusedText = "bad";

struct TestRecord
{
    std::string fields[3];
};

// All three templates share one layout, so a page differs only by the field it edits.
inline void RegisterPageForms()
{
    for (unsigned templateId = kFirstPageTemplate; templateId < kFirstPageTemplate + 3;
         ++templateId)
        RegisterDialogForm(templateId, [](QDialog& dialog) {
            dialog.resize(300, 200);
            AddControl(dialog, kFieldEditId, QRect(10, 10, 150, 22), new QLineEdit);
            AddControl(dialog, kLooseEditId, QRect(10, 40, 150, 22), new QLineEdit);
            AddControl(dialog, CTab::kChangeButtonId, QRect(10, 70, 80, 25),
                       new QPushButton("Change"));
        });
}

// Edits field `field` of a record; refuses kRefusedText with the message "Refused<field>".
class FieldPage : public CTab
{
  public:
    // The field number picks the template: field 2 uses 9201 + 2 = 9203. Only 0 to 2 are valid,
    // for the registered forms as well as for the record's array.
    explicit FieldPage(int field, bool relevant = false)
        : CTab(kFirstPageTemplate + static_cast<unsigned>(field)), field(field), relevant(relevant)
    {
    }

    // The value is replaced before the base class loads, so the base works with the new text. A
    // null record gives an empty text; any other pointer must be a TestRecord, as the cast cannot
    // check it.
    void Load(void* record) override
    {
        value = record ? static_cast<TestRecord*>(record)->fields[field] : std::string();
        CTab::Load(record);
    }
    // The base check comes first and its refusal ends the matter without a message from here. Then
    // the text "bad" on page 1 shows "Refused1" and stops the save.
    bool Check() override
    {
        if (!CTab::Check())
            return false;
        if (value != kRefusedText)
            return true;
        trv::GetUserPrompt().ShowMessage("Refused" + std::to_string(field), "Refused",
                                         trv::MessageKind::Plain);
        return false;
    }
    // The two switches let a test make a page fail by exception or by refusal, and the exception
    // wins if both are set. The record is written only after the base save succeeds; with a null
    // record the page still reports success.
    bool Save(void* record) override
    {
        if (throwOnSave)
            throw std::runtime_error("page failed");
        if (refuseOnSave || !CTab::Save(record))
            return false;
        if (record)
            static_cast<TestRecord*>(record)->fields[field] = value;
        return true;
    }

    // Types through the control as a user would, replacing the old text. It does not set the value
    // directly, so the page has to fetch it by data exchange.
    void Type(const QString& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kFieldEditId));
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    int field;
    bool relevant;
    std::string value;
    bool refuseOnSave = false;
    bool throwOnSave = false;

  protected:
    bool OnInitDialog() override
    {
        const bool result = CTab::OnInitDialog();
        if (relevant)
            SetRelevantControl(kFieldEditId);
        return result;
    }
    // Binds only the field's edit to the value. The loose edit is left out, so typing there does
    // not reach the record.
    void DoDataExchange(CDataExchange& exchange) override
    {
        CTab::DoDataExchange(exchange);
        DDX_Text(exchange, kFieldEditId, value);
    }
};

// Records the plan's calls in order; the step lock itself is the real one.
class RecordingPlan : public CRecordEditorPlan
{
  public:
    RecordingPlan(std::vector<std::string>& log, bool engine) : m_log(log), m_engine(engine) {}

    bool HasEngine() const override { return m_engine; }
    void EnterStepLock(const char* name) override
    {
        // Logged before the lock is requested, so the entry is there even while the call waits.
        // The base call takes the real lock and needs the matching LeaveStepLock.
        m_log.push_back(std::string("lock ") + name);
        CRecordEditorPlan::EnterStepLock(name);
    }
    void LeaveStepLock(const char* name) override
    {
        m_log.push_back(std::string("unlock ") + name);
        CRecordEditorPlan::LeaveStepLock(name);
    }
    // From here on the calls are only logged and nothing is passed to the base class.
    void RemoveEngineItem(unsigned short item) override
    {
        m_log.push_back("remove " + std::to_string(item));
    }
    void RePlay() override { m_log.push_back("RePlay"); }
    void UpdateEngineData() override { m_log.push_back("UpdateEngineData"); }
    void RefreshGrids(unsigned mask) override
    {
        m_log.push_back("RefreshGrids " + std::to_string(mask));
    }

  private:
    std::vector<std::string>& m_log;
    bool m_engine;
};

// The editor of `records`; the first page's field matters to the optimiser.
class FixtureEditor : public CGeneralPageContainerDlg
{
  public:
    explicit FixtureEditor(std::vector<std::unique_ptr<TestRecord>>& records) : records(records) {}

    int GetRecordCount() override { return static_cast<int>(records.size()); }
    // The current record counts from 1, the vector from 0. For a new record the append comes
    // first, because the count is read from the vector: with three records the new one becomes
    // number 4. The returned pointer stays owned by the vector and survives its growth, as the
    // elements are held by unique_ptr.
    void* GetRecordForSave() override
    {
        if (!IsNewRecord())
            return records[static_cast<size_t>(GetCurrentRecord() - 1)].get();
        records.push_back(std::make_unique<TestRecord>());
        SetCurrentRecord(GetRecordCount());
        return records.back().get();
    }
    // Ignores its argument and goes by the current record. A number outside 1 to the count gives
    // null, and the pages then show empty texts.
    void LoadRecord(int) override
    {
        const int index = GetCurrentRecord() - 1;
        TestRecord* record = index >= 0 && index < GetRecordCount()
                                 ? records[static_cast<size_t>(index)].get()
                                 : nullptr;
        for (int page = 0; page < GetPageCount(); ++page)
            GetPage(page)->Load(record);
    }
    // Takes an index from 0, unlike the current record number, and destroys the record, so
    // pointers to it must not be used afterwards.
    void DeleteRecord(int index) override { records.erase(records.begin() + index); }
    // Offset by 100 so that an item id in the log cannot be taken for a small index: index 2 gives
    // 102.
    int GetRecordItemId(int index) override { return 100 + index; }
    void CreatePages() override
    {
        for (int field = 0; field < 3; ++field) {
            const std::string key = "Page" + std::to_string(field);
            AddPage(key.c_str(), new FieldPage(field, field == 0), field);
        }
        SetCurrentPage(0, false);
    }

    // The cast holds because CreatePages adds nothing but FieldPage objects.
    FieldPage* Page(int index) const { return static_cast<FieldPage*>(GetPage(index)); }
    bool Enabled(int id)
    {
        // The buttons' state is brought up to date first, otherwise the answer could be that of an
        // earlier moment.
        UpdateControls();
        return GetDlgItem(id)->isEnabled();
    }
    // A click on an enabled button, as the user makes it.
    void Click(int id)
    {
        // A disabled button would swallow the click without a sign, so the test fails here and
        // names the id.
        ASSERT_TRUE(Enabled(id)) << id;
        QTest::mouseClick(GetDlgItem(id), Qt::LeftButton);
    }

    std::vector<std::unique_ptr<TestRecord>>& records;
};

class RecordEditorTest : public ControlsTest
{
  protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        RegisterDialogForm(CGeneralPageContainerDlg::kTemplateId, BuildPageContainerForm);
        RegisterPageForms();
        SetTexts({{"Of", "de"}});
    }

    // Appends records with texts that tell their place: the second record's first field is "r2f0".
    // It does not clear what is already there.
    void Fill(int count)
    {
        for (int index = 1; index <= count; ++index) {
            auto record = std::make_unique<TestRecord>();
            for (int field = 0; field < 3; ++field)
                record->fields[field] = "r" + std::to_string(index) + "f" + std::to_string(field);
            records.push_back(std::move(record));
        }
    }
    // Opens the editor on its first record, with the recording plan.
    void Open(bool engine = false)
    {
        // The plan is set before Create so that the log covers the editor's whole life.
        editor.SetPlan(std::make_unique<RecordingPlan>(log, engine));
        ASSERT_TRUE(editor.Create());
        editor.show();
    }
    // A further editor over `count` fresh records, for one case of a table.
    std::unique_ptr<FixtureEditor> OpenFresh(int count, bool engine)
    {
        // The fresh editor shares these two containers with the fixture's own editor, so the rows
        // of the earlier case are removed first.
        records.clear();
        log.clear();
        Fill(count);
        auto fresh = std::make_unique<FixtureEditor>(records);
        fresh->SetPlan(std::make_unique<RecordingPlan>(log, engine));
        EXPECT_TRUE(fresh->Create());
        fresh->show();
        return fresh;
    }
    std::string Number() const
    {
        return qobject_cast<QLineEdit*>(editor.GetDlgItem(CGeneralPageContainerDlg::kNumberId))
            ->text()
            .toStdString();
    }

    std::vector<std::unique_ptr<TestRecord>> records;
    std::vector<std::string> log;
    trv::RecordingUserPrompt prompt;
    // Declared last and so destroyed first: the editor refers to the records, and its plan to the
    // log, until its end.
    FixtureEditor editor{records};
};

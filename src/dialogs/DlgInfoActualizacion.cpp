/*
 * Shows the result of an update check and lets the planner answer Yes or No, with the news folded
 * away under a Details button. SetUpdateText and SetNewsFile only store their input; the controls
 * are filled when the dialog is shown, so both must be called before that. Folding is done purely
 * by height: the news edit lies below the buttons, and the window is cut short above it or grown
 * again. The expanded flag and the window height must therefore change together.
 */
#include "dialogs/DlgInfoActualizacion.h"

#include "KLV/Translate.h"
#include "controls/FormPlacement.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <fstream>
#include <iterator>

namespace {

constexpr int kNewsMargin = 20;

// The news edit, whose side margins the dialog sets when it has news to show.
class CUpdateNewsEdit : public QPlainTextEdit
{
  public:
    // setViewportMargins is protected in Qt's scroll area, so a plain QPlainTextEdit could not be
    // given margins from the dialog.
    void SetSideMargins(int margin) { setViewportMargins(margin, 0, margin, 0); }
};

void BuildUpdateInfoForm(QDialog& dialog)
{
    using D = CDlgInfoActualizacion;
    dialog.setWindowTitle("UpdateVersion");
    auto* heading = Placed(dialog, D::kHeadingId, QRect(14, 10, 432, 36), new QLabel);
    heading->setWordWrap(true);
    auto* frame = Placed(dialog, D::kFrameId, QRect(12, 52, 436, 112), new QLabel);
    frame->setFrameShape(QFrame::StyledPanel);
    for (int line = 0; line < 4; ++line) {
        const int top = 60 + line * 25;
        Placed(dialog, D::kLineMarkIds[line], QRect(24, top + 2, 16, 16), new QLabel);
        Placed(dialog, D::kLineTextIds[line], QRect(48, top, 392, 20), new QLabel);
    }
    auto* question = Placed(dialog, D::kQuestionId, QRect(14, 172, 432, 20),
                            new QLabel("UpdateLastVersionQuestion"));
    question->setWordWrap(true);
    Placed(dialog, D::kDetailsId, QRect(12, 204, 100, 25), new QPushButton("Details>>"));
    Placed(dialog, IDOK, QRect(262, 204, 88, 25), new QPushButton("Yes"));
    Placed(dialog, IDCANCEL, QRect(360, 204, 88, 25), new QPushButton("No"));
    // Starts at 244, just under the collapsed height of 241, so folding hides the edit without a
    // call to hide it.
    auto* news = Placed(dialog, D::kNewsId, QRect(12, 244, 436, 176), new CUpdateNewsEdit);
    news->setReadOnly(true);
    dialog.resize(460, 432);
}

QPixmap MarkPicture(int mark)
{
    const char* file = mark == CDlgInfoActualizacion::kUpToDateMark ? "Images/UpToDate.png"
                                                                    : "Images/Outdated.png";
    return QPixmap(QString::fromStdString(trv::GetProgramFolder() + file));
}

// The pieces of the text separated by "##", the first being the heading.
std::string NextPiece(std::string& rest)
{
    // Without a separator the whole rest is the piece and the rest becomes empty. "New##OKMaps"
    // gives "New" and leaves "OKMaps"; the 2 skips the separator itself.
    const std::size_t separator = rest.find("##");
    std::string piece = rest.substr(0, separator);
    rest = separator == std::string::npos ? std::string() : rest.substr(separator + 2);
    return piece;
}

} // namespace

void RegisterUpdateInfoForm()
{
    RegisterDialogForm(CDlgInfoActualizacion::kTemplateId, BuildUpdateInfoForm);
}

CDlgInfoActualizacion::CDlgInfoActualizacion(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

void CDlgInfoActualizacion::SetUpdateText(const std::string& text)
{
    std::string rest = text;
    m_heading = NextPiece(rest);
    // Lines beyond the text are emptied, so nothing of an earlier text survives. An empty piece
    // keeps its place: "A####OKB" gives heading "A", an empty first line and "OKB" as the second.
    for (std::string& line : m_lines)
        line = rest.empty() ? std::string() : NextPiece(rest);
}

bool CDlgInfoActualizacion::OnCommand(int id)
{
    if (id != kDetailsId)
        return CGeneralDlg::OnCommand(id);
    OnDetails();
    return true;
}

void CDlgInfoActualizacion::showEvent(QShowEvent* event)
{
    CGeneralDlg::showEvent(event);
    OnShowWindow();
}

void CDlgInfoActualizacion::OnShowWindow()
{
    if (auto* heading = qobject_cast<QLabel*>(GetDlgItem(kHeadingId)))
        heading->setText(QString::fromStdString(m_heading));
    for (int line = 0; line < 4; ++line)
        ShowLine(line);
    ShowNews();
    // Shown collapsed whatever the state before.
    if (m_expanded) {
        m_expanded = false;
        Collapse();
    } else if (height() == Reference().height()) {
        // At full form height the dialog has not been folded yet. A dialog shown again while
        // collapsed has neither the flag nor this height, and must not shrink twice.
        Collapse();
    }
}

void CDlgInfoActualizacion::ShowLine(int index)
{
    auto* text = qobject_cast<QLabel*>(GetDlgItem(kLineTextIds[index]));
    auto* mark = qobject_cast<QLabel*>(GetDlgItem(kLineMarkIds[index]));
    if (!text || !mark)
        return;
    const std::string& line = m_lines[index];
    text->setVisible(!line.empty());
    mark->setVisible(!line.empty());
    if (line.empty())
        return;
    // The first two characters are a status and are cut from the text either way: "OKMaps" shows
    // "Maps" with the up-to-date mark.
    const int markId = line.starts_with("OK") ? kUpToDateMark : kOutdatedMark;
    mark->setPixmap(MarkPicture(markId));
    mark->setProperty("markId", markId);
    text->setText(QString::fromStdString(line.size() > 2 ? line.substr(2) : std::string()));
}

void CDlgInfoActualizacion::ShowNews()
{
    // The edit class has no Q_OBJECT, so qobject_cast cannot be used for it.
    auto* news = dynamic_cast<CUpdateNewsEdit*>(GetDlgItem(kNewsId));
    if (!news)
        return;
    // Cleared before the early returns, so an unset or unreadable file leaves an empty edit and
    // not the former news.
    news->clear();
    if (m_newsFile.empty())
        return;
    news->SetSideMargins(kNewsMargin);
    std::ifstream file(m_newsFile, std::ios::binary);
    if (!file)
        return;
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // Read whole, so that no line is cut, and decoded once, so that no character is.
    news->setPlainText(QString::fromStdString(trv::ToValidUtf8(bytes)));
    news->moveCursor(QTextCursor::End);
}

void CDlgInfoActualizacion::OnDetails()
{
    if (m_expanded) {
        m_expanded = false;
        Collapse();
        return;
    }
    m_expanded = true;
    resize(width(), height() + DetailsHeight());
    SetDetailsCaption("<<Hide");
}

void CDlgInfoActualizacion::Collapse()
{
    // Does not look at m_expanded: the caller clears the flag, and a second call in a row would
    // shrink the window again.
    resize(width(), height() - DetailsHeight());
    SetDetailsCaption("Details>>");
}

int CDlgInfoActualizacion::DetailsHeight() const
{
    const QWidget* details = GetDlgItem(kDetailsId);
    const QWidget* news = GetDlgItem(kNewsId);
    if (!details || !news)
        return 0;
    // By the form's rectangles this is 419 - 228 = 191, which takes the height from 432 to 241.
    return GetNormalRect(news).bottom() - GetNormalRect(details).bottom();
}

void CDlgInfoActualizacion::SetDetailsCaption(const char* key)
{
    if (auto* details = qobject_cast<QPushButton*>(GetDlgItem(kDetailsId)))
        details->setText(QString::fromStdString(Translate(key)));
}

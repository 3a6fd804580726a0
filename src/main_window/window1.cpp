#include "main_window/window1.h"

#include "app/file_types.h"
#include "app/menu_bar.h"
#include "core/page_enabler.h"
#include "core/photo_feed.h"
#include "core/string_functions.h"
#include "framework/desktop_services.h"
#include "framework/edit_field.h"
#include "framework/listbox.h"
#include "framework/pending_events.h"
#include "framework/push_button.h"
#include "framework/set_properties.h"
#include "main_window/outcome_wording.h"
#include "main_window/page_report.h"
#include "main_window/window1_design.h"

#include <QFileInfo>

using framework::EditField;

namespace
{

// Sets a flag for as long as it lives, and clears it however the scope is left.
class RunningFlag
{
public:
    explicit RunningFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~RunningFlag() { m_flag = false; }
    RunningFlag(const RunningFlag &) = delete;
    RunningFlag &operator=(const RunningFlag &) = delete;

private:
    bool &m_flag;
};

} // namespace

Window1::Window1() : framework::Window(kClassName) {}

void Window1::Layout()
{
    SetMenuBar(instance::MenuBar1());
    framework::SetProperties(this, window1_design::WindowBlock());
}

void Window1::CreateControls()
{
    _CreateControls0();
}

void Window1::_CreateControls0()
{
    using framework::Handler;
    // The bindings, in their order; each control's are made right after it is created.
    CreateDeclaredControls(
        window1_design::Controls(),
        {
            {"PushButton1", "Action", Handler<&Window1::PushButton1_Action>},
            {"MainList1", "KeyDown", Handler<&Window1::MainList1_KeyDown>},
            {"MainList1", "CellBackgroundPaint", Handler<&Window1::MainList1_CellBackgroundPaint>},
            {"MainList1", "Open", Handler<&Window1::MainList1_Open>},
            {"MainList1", "DropObject", Handler<&Window1::MainList1_DropObject>},
            {"MainList1", "ConstructContextualMenu",
             Handler<&Window1::MainList1_ConstructContextualMenu>},
            {"MainList1", "ContextualMenuAction",
             Handler<&Window1::MainList1_ContextualMenuAction>},
            {"MainList1", "MouseDown", Handler<&Window1::MainList1_MouseDown>},
            {"MainList1", "CellClick", Handler<&Window1::MainList1_CellClick>},
            {"PushButton2", "Action", Handler<&Window1::PushButton2_Action>},
        });
}

void Window1::AddMenuHandlers()
{
    // The main window has no menu command of its own.
}

void Window1::PushButton1_Action(framework::PushButton *)
{
    using framework::Desktop;
    // The feed is built with pending events running: a second press meanwhile would build,
    // ask for a place and save a feed of its own inside this one.
    if (m_feedRunning)
        return;
    const RunningFlag running(m_feedRunning);
    // The count is read once; the feed is built up to this value whatever happens to the field.
    const std::optional<qint32> count =
        lumivu::ParsePhotoCount(ControlAs<EditField>("EditField1")->Text());
    lumivu::PhotoFeedPatterns patterns;
    patterns.link = ControlAs<EditField>("EditField2")->Text();
    patterns.picture = ControlAs<EditField>("EditField3")->Text();
    patterns.thumbnail = ControlAs<EditField>("EditField4")->Text();

    if (!count) {
        Desktop().MsgBox(QStringLiteral("Please enter a valid number of pictures"));
        ControlAs<EditField>("EditField1")->SetFocus();
        return;
    }
    // A feed no reader accepts is not written: the field that holds the character is named.
    if (const auto invalid = lumivu::FindInvalidFeedCharacter(patterns)) {
        // The field and the label beside it, for each pattern.
        const std::pair<const char *, const char *> fields[] = {
            {"EditField2", "Link to Picture Pages"},
            {"EditField3", "Link to Pictures"},
            {"EditField4", "Link to Thumbnails"},
        };
        const auto &[field, label] = fields[int(invalid->field)];
        const QString code =
            QStringLiteral("U+%1").arg(uint(invalid->character), 4, 16, QLatin1Char('0')).toUpper();
        Desktop().MsgBox(QStringLiteral("\"%1\" holds a character that a feed cannot contain (%2)."
                                        "\nPlease remove it.")
                             .arg(QLatin1StringView(label), code));
        ControlAs<EditField>(QString::fromLatin1(field))->SetFocus();
        return;
    }
    // A count is bounded only by 32 bits; refuse a feed too large to hold before building it.
    const qint64 size = lumivu::PhotoFeedSize(*count, patterns);
    if (size > lumivu::kMaxPhotoFeedBytes) {
        Desktop().MsgBox(QStringLiteral("A feed of %1 photos would take %2 MB, more than the %3 MB "
                                        "Lumivu Enabler writes.\nPlease enter a smaller number of "
                                        "pictures.")
                             .arg(*count)
                             .arg(size >> 20)
                             .arg(lumivu::kMaxPhotoFeedBytes >> 20));
        ControlAs<EditField>("EditField1")->SetFocus();
        return;
    }
    // Within the size just checked, so there is a feed.
    const QByteArray feed =
        lumivu::BuildPhotoFeed(*count, patterns, framework::RuntimeBackgroundTask).value();

    const QString filter = framework::CheckNil(FileTypes1::rss().get(), "rss file type")->toText();
    const std::optional<QString> chosen =
        Desktop().GetSaveFolderItem(filter, QStringLiteral("photos.rss"));
    if (!chosen)
        return;

    // Complete or not at all: a failed write leaves whatever was there before untouched, and a
    // file that another program changes or makes meanwhile is left as it is. Only a save done in
    // full opens the folder; anything else is said, a feed saved over another program's last
    // change included.
    const lumivu::Outcome saved =
        lumivu::SavePhotoFeed(*chosen, feed, framework::RuntimeBackgroundTask);
    if (!saved.ok()) {
        Desktop().MsgBox(outcome_wording::FeedText(saved, *chosen));
        return;
    }
    Desktop().LaunchFolder(QFileInfo(*chosen).absolutePath());
}

void Window1::PushButton2_Action(framework::PushButton *)
{
    using framework::Listbox;
    // Pending events run at every pass: a second press meanwhile would walk every page again
    // inside this walk.
    if (m_walkRunning)
        return;
    const RunningFlag running(m_walkRunning);
    QString page; // the current row's page file; empty when its tag holds none
    PageReport report;
    lumivu::RecoveredFolders recovered; // what a killed run left is put right once a walk
    // The row count is read afresh at every pass: pending events may change the list meanwhile.
    for (int i = 0; i <= ControlAs<Listbox>("MainList1")->ListCount() - 1; ++i) {
        page = ControlAs<Listbox>("MainList1")->CellTag(i, 0).toString();
        if (!page.isEmpty())
            report.Add(page,
                       lumivu::EnablePage(page, framework::RuntimeBackgroundTask, &recovered));
        framework::RuntimeBackgroundTask();
    }
    if (!page.isEmpty() && QFileInfo(QFileInfo(page).absolutePath()).isDir())
        framework::Desktop().LaunchFolder(QFileInfo(page).absolutePath());
    // A walk where every page was enabled stays silent; otherwise one message sums up, and its
    // details list every page that was not enabled in full.
    if (!report.IsEmpty())
        framework::Desktop().MsgBox(report.Summary(), report.Details());
}

QString Window1::ReplacePlaceHolders(const QString &pattern, qint32 number) const
{
    return lumivu::ReplacePlaceHolders(pattern, number);
}

namespace instance
{

::Window1 *Window1()
{
    return framework::ImplicitInstance<::Window1>();
}

} // namespace instance

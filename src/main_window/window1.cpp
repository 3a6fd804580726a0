#include "main_window/window1.h"

#include "app/file_types.h"
#include "app/menu_bar.h"
#include "framework/desktop_services.h"
#include "framework/edit_field.h"
#include "framework/listbox.h"
#include "framework/pending_events.h"
#include "framework/push_button.h"
#include "framework/set_properties.h"
#include "framework/string_functions.h"
#include "main_window/page_enabler.h"
#include "main_window/photo_feed.h"
#include "main_window/window1_design.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

using framework::EditField;
using framework::EventBinding;
using framework::MakeDelegate;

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
    // The bindings, in their order; each control's are made right after it is created.
    const std::initializer_list<EventBinding<Window1>> bindings = {
        {"PushButton1", "Action", &MakeDelegate<&Window1::PushButton1_Action>, "(  )"},
        {"MainList1", "KeyDown", &MakeDelegate<&Window1::MainList1_KeyDown>,
         "( String ) as Boolean"},
        {"MainList1", "CellBackgroundPaint", &MakeDelegate<&Window1::MainList1_CellBackgroundPaint>,
         "( Graphics, Int32, Int32 ) as Boolean"},
        {"MainList1", "Open", &MakeDelegate<&Window1::MainList1_Open>, "(  )"},
        {"MainList1", "DropObject", &MakeDelegate<&Window1::MainList1_DropObject>,
         "( DragItem, Int32 )"},
        {"MainList1", "ConstructContextualMenu",
         &MakeDelegate<&Window1::MainList1_ConstructContextualMenu>,
         "( MenuItem, Int32, Int32 ) as Boolean"},
        {"MainList1", "ContextualMenuAction",
         &MakeDelegate<&Window1::MainList1_ContextualMenuAction>, "( MenuItem ) as Boolean"},
        {"MainList1", "MouseDown", &MakeDelegate<&Window1::MainList1_MouseDown>,
         "( Int32, Int32 ) as Boolean"},
        {"MainList1", "CellClick", &MakeDelegate<&Window1::MainList1_CellClick>,
         "( Int32, Int32, Int32, Int32 ) as Boolean"},
        {"PushButton2", "Action", &MakeDelegate<&Window1::PushButton2_Action>, "(  )"},
    };
    for (const window1_design::ControlDeclaration &control : window1_design::Controls()) {
        const QString name = QString::fromLatin1(control.name);
        CreateControl(control.controlClass, name, control.block);
        BindEvents(this, name, bindings);
    }
}

void Window1::AddMenuHandlers()
{
    // The main window has no menu command of its own.
}

void Window1::PushButton1_Action(framework::PushButton *)
{
    using framework::Desktop;
    // The count is read once; the feed is built up to this value whatever happens to the field.
    const qint32 count =
        framework::CvtReal64ToSInt32(framework::Val(ControlAs<EditField>("EditField1")->Text()));
    lumivu::PhotoFeedPatterns patterns;
    patterns.link = ControlAs<EditField>("EditField2")->Text();
    patterns.picture = ControlAs<EditField>("EditField3")->Text();
    patterns.thumbnail = ControlAs<EditField>("EditField4")->Text();

    if (count < 1) {
        Desktop().MsgBox(QStringLiteral("Please enter a valid number of pictures"));
        ControlAs<EditField>("EditField1")->SetFocus();
        return;
    }
    // A count is bounded only by 32 bits; refuse a feed too large to hold before building it.
    const qint64 size = lumivu::PhotoFeedSize(count, patterns);
    if (size > lumivu::kMaxPhotoFeedBytes) {
        Desktop().MsgBox(QStringLiteral("A feed of %1 photos would take %2 MB, more than the %3 MB "
                                        "Lumivu Enabler writes.\nPlease enter a smaller number of "
                                        "pictures.")
                             .arg(count)
                             .arg(size >> 20)
                             .arg(lumivu::kMaxPhotoFeedBytes >> 20));
        ControlAs<EditField>("EditField1")->SetFocus();
        return;
    }
    const QByteArray feed =
        lumivu::BuildPhotoFeed(count, patterns, framework::RuntimeBackgroundTask);

    const QString filter = framework::checkNil(FileTypes1::rss().get(), "rss file type")->toText();
    const std::optional<QString> chosen =
        Desktop().GetSaveFolderItem(filter, QStringLiteral("photos.rss"));
    if (!chosen)
        return;

    // Written through a temporary file that replaces the target only when complete, so a failed
    // write leaves whatever was there before untouched.
    QSaveFile file(*chosen);
    if (!file.open(QIODevice::WriteOnly) || file.write(feed) != feed.size() || !file.commit()) {
        Desktop().MsgBox(QStringLiteral("The feed could not be saved as \"%1\".\n%2")
                             .arg(QDir::toNativeSeparators(*chosen), file.errorString()));
        return;
    }
    Desktop().LaunchFolder(QFileInfo(*chosen).absolutePath());
}

void Window1::PushButton2_Action(framework::PushButton *)
{
    using framework::Listbox;
    QString page; // the current row's page file; empty when its tag holds none
    QStringList failures;
    // The row count is read afresh at every pass: pending events may change the list meanwhile.
    for (int i = 0; i <= ControlAs<Listbox>("MainList1")->ListCount() - 1; ++i) {
        page = ControlAs<Listbox>("MainList1")->CellTag(i, 0).toString();
        if (!page.isEmpty()) {
            const lumivu::PageResult result =
                lumivu::EnablePage(page, framework::RuntimeBackgroundTask);
            if (result.failure != lumivu::PageFailure::None)
                failures << QStringLiteral("%1: %2 (%3)")
                                .arg(QDir::toNativeSeparators(page),
                                     lumivu::DescribePageFailure(result.failure), result.reason);
        }
        framework::RuntimeBackgroundTask();
    }
    if (!page.isEmpty())
        framework::Desktop().LaunchFolder(QFileInfo(page).absolutePath());
    // A walk where every page was enabled stays silent; otherwise one message lists the others.
    if (!failures.isEmpty())
        framework::Desktop().MsgBox(
            QStringLiteral("These pages could not be enabled and were left as they were:\n\n%1")
                .arg(failures.join(u'\n')));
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

#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace framework
{

// A menu item: a bar, a menu or an entry. It is found by its Name; its caption "-" makes a
// separator. An item with children shows them in its own QMenu. Items own their children.
class MenuItem : public QObject
{
    Q_OBJECT
public:
    MenuItem();
    explicit MenuItem(const QString &caption);
    ~MenuItem() override;

    virtual const char *className() const { return "MenuItem"; }
    // What choosing the item does when no handler takes it (the framework's own action).
    virtual bool DoOwnAction() { return false; }

    QString Name() const { return objectName(); }
    void SetName(const QString &name) { setObjectName(name); }

    bool AutoEnable() const { return m_autoEnable; }
    void SetAutoEnable(bool on) { m_autoEnable = on; }

    QString Text() const { return m_text; }
    void SetText(const QString &text);
    bool isSeparator() const { return m_text == QLatin1String("-"); }

    // The shortcut text as set ("Cmd+Q" form); nullopt when it was never set.
    std::optional<QString> KeyboardShortcut() const { return m_shortcut; }
    void SetKeyboardShortcut(const QString &shortcut);

    void Append(MenuItem *child);
    int Count() const { return int(m_children.size()); }
    MenuItem *Item(int index) const;
    MenuItem *Child(const QString &name) const;
    // The first item of this one's tree, itself included, depth first, that `matches`; or nullptr.
    MenuItem *FindItem(const std::function<bool(const MenuItem &)> &matches);

    // The action that stands for the item in a menu, and the menu of an item with children.
    QAction *action() const;
    QMenu *menu();

    // The item whose action this is, or nullptr.
    static MenuItem *fromAction(QAction *action);

signals:
    void chosen(framework::MenuItem *item);

private:
    void init();

    QString m_text;
    std::optional<QString> m_shortcut;
    bool m_autoEnable = false;
    QAction *m_action;
    std::unique_ptr<QMenu> m_menu;
    QList<MenuItem *> m_children;
};

// The item that quits the application.
class QuitMenuItem : public MenuItem
{
    Q_OBJECT
public:
    using MenuItem::MenuItem;
    const char *className() const override { return "QuitMenuItem"; }
    bool DoOwnAction() override;
};

// The item the platform shows in the application menu (the About item on macOS).
class AppleMenuItem : public MenuItem
{
    Q_OBJECT
public:
    AppleMenuItem();
    const char *className() const override { return "AppleMenuItem"; }
};

} // namespace framework

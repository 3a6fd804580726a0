/*
 * Builds the rss and html file types once in _Initialize and keeps them in prss and phtml. rss()
 * and html() hand out those same shared pointers, and ReleaseRss and ReleaseHtml drop this file's
 * references. The html type takes two extensions, separated by a semicolon.
 */
#include "app/file_types.h"

namespace FileTypes1
{

std::shared_ptr<framework::FileType> prss;
std::shared_ptr<framework::FileType> phtml;

namespace
{
std::shared_ptr<framework::FileType> MakeType(const char *name, const char *extensions)
{
    auto type = std::make_shared<framework::FileType>();
    type->SetName(QString::fromLatin1(name));
    type->SetExtensions(QString::fromLatin1(extensions));
    type->SetMacType(QStringLiteral("TEXT"));
    type->SetMacCreator(QStringLiteral("????"));
    type->toText(); // registers the type with all four values set
    return type;
}
} // namespace

void _Initialize()
{
    prss = MakeType("rss", ".rss");
    phtml = MakeType("html", ".htm;.html");
}

std::shared_ptr<framework::FileType> rss()
{
    return prss;
}

std::shared_ptr<framework::FileType> html()
{
    return phtml;
}

void ReleaseRss()
{
    prss.reset();
}

void ReleaseHtml()
{
    phtml.reset();
}

} // namespace FileTypes1

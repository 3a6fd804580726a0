/*
 * Supplies pictures from the compiled-in resources. A file-level pointer lets tests substitute
 * their own resource source.
 */
#include "framework/resource_fork.h"

#include "framework/graphics.h"

namespace framework
{

namespace
{
ResourceFork *g_override = nullptr;
}

std::unique_ptr<Picture> AppResourceFork::GetPicture(int id)
{
    QImage image(QStringLiteral(":/pictures/%1.png").arg(id));
    // A missing or unreadable file yields nullptr.
    if (image.isNull())
        return nullptr;
    return std::make_unique<Picture>(std::move(image));
}

ResourceFork *appResourceForkGetter()
{
    static AppResourceFork application;
    return g_override != nullptr ? g_override : &application;
}

namespace resource_fork_testing
{
void SetAppResourceFork(ResourceFork *fork)
{
    g_override = fork;
}
} // namespace resource_fork_testing

} // namespace framework

/*
 * Loads four pictures from the application's resources on demand, each held in its own file-scope
 * cache keyed by resource number. An accessor loads its picture on the first call and returns the
 * held one afterwards. The matching Release function drops the picture, so the next call loads it
 * again.
 */
#include "info_windows/about_pictures.h"

#include "framework/graphics.h"
#include "framework/resource_fork.h"
#include "framework/runtime_exception.h"

#include <memory>

namespace
{

struct PictureCache {
    int id;
    std::unique_ptr<framework::Picture> picture;

    framework::Picture *get()
    {
        if (picture)
            return picture.get();
        framework::ResourceFork *resources =
            framework::CheckNil(framework::appResourceForkGetter(), "application resources");
        // A null result is stored as well, so the next call tries the resource again.
        picture = resources->GetPicture(id);
        return picture.get();
    }
};

PictureCache g_aboutMask{168, nullptr};
PictureCache g_aboutIcon{169, nullptr};
PictureCache g_badgeMask{170, nullptr};
PictureCache g_badge{171, nullptr};

} // namespace

framework::Picture *AboutMask()
{
    return g_aboutMask.get();
}

framework::Picture *AboutIcon()
{
    return g_aboutIcon.get();
}

framework::Picture *MwTarvexHzMdMask()
{
    return g_badgeMask.get();
}

framework::Picture *MwTarvexHzMd()
{
    return g_badge.get();
}

void ReleaseAboutMask()
{
    g_aboutMask.picture.reset();
}

void ReleaseAboutIcon()
{
    g_aboutIcon.picture.reset();
}

void ReleaseMwTarvexHzMdMask()
{
    g_badgeMask.picture.reset();
}

void ReleaseMwTarvexHzMd()
{
    g_badge.picture.reset();
}

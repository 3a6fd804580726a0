#pragma once

namespace framework
{
class Picture;
}

// The About box's four pictures, numbered resources of the application: loaded on first use,
// held for the run, released at program end. A picture that is not found is asked for again at
// the next use. Each accessor raises NilObjectException when the application has no resources.
framework::Picture *AboutMask();        // 168: the application icon's mask
framework::Picture *AboutIcon();        // 169: the application icon
framework::Picture *MwTarvexHzMdMask(); // 170: the tool badge's mask
framework::Picture *MwTarvexHzMd();     // 171: the tool badge

void ReleaseAboutMask();
void ReleaseAboutIcon();
void ReleaseMwTarvexHzMdMask();
void ReleaseMwTarvexHzMd();

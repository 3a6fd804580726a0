#pragma once

#include "framework/file_type.h"

#include <memory>

// The two file types of the system: rss (the photo feed) and html (the index pages). Built and
// registered at start-up, released at program end; the accessors hand out the same objects.
namespace FileTypes1
{

extern std::shared_ptr<framework::FileType> prss;
extern std::shared_ptr<framework::FileType> phtml;

void _Initialize();
// The rss and html types; nullptr before _Initialize.
std::shared_ptr<framework::FileType> rss();
std::shared_ptr<framework::FileType> html();
// Program end: prss, then phtml.
void ReleaseRss();
void ReleaseHtml();

} // namespace FileTypes1

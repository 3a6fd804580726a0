#pragma once

#include <memory>

namespace framework
{

class Picture;

// The application's own resources: pictures by number.
class ResourceFork
{
public:
    virtual ~ResourceFork() = default;
    // The picture resource of that number, or nullptr when there is none.
    virtual std::unique_ptr<Picture> GetPicture(int id) = 0;
};

// The pictures compiled into the application (":/pictures/<id>.png").
class AppResourceFork : public ResourceFork
{
public:
    std::unique_ptr<Picture> GetPicture(int id) override;
};

// The application's resources (nullptr when there are none).
ResourceFork *appResourceForkGetter();

namespace resource_fork_testing
{
// Installs resources of a test's own; nullptr goes back to the application's.
void SetAppResourceFork(ResourceFork *fork);
} // namespace resource_fork_testing

} // namespace framework

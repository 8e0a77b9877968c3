/*
 * Simulates in memory a file system that can lose power, keeping what a program sees apart from
 * what the disk holds. Bytes reach the disk through a writer's sync, and names through syncFolder
 * on their folder; a file survives with its new content only when both have happened. Operations
 * that change or sync something pass through counted, which takes a picture of the disk at the
 * chosen step, and restart rebuilds everything from that picture. crashSafetyProblem uses this to
 * replay a save with a crash at each of its steps.
 */
#include "support/CrashingFileSystem.h"

#include <algorithm>
#include <cstring>

namespace qb::test {

// The visible and the durable name tables share these objects, so a sync made through one name
// also counts for another name of the same file.
struct CrashingFileSystem::Inode {
    std::string bytes; // what a read gives
    std::string synced; // what the disk holds
};

// Holds the inode and not the name, so writing goes on into the same file after a rename or
// remove. The file system is held by reference and must outlive the writer.
class CrashingFileSystem::Writer : public WritableFile {
public:
    Writer(CrashingFileSystem& files, std::shared_ptr<Inode> inode)
        : files_(files)
        , inode_(std::move(inode))
    {
    }
    void write(const char* data, std::size_t size) override
    {
        files_.counted();
        inode_->bytes.append(data, size);
    }
    void sync() override
    {
        // Counting comes first, so a crash at this step still finds the bytes of the previous
        // sync.
        files_.counted();
        inode_->synced = inode_->bytes;
    }
    // Closing forces nothing to the disk.
    void close() override { files_.counted(); }

private:
    CrashingFileSystem& files_;
    std::shared_ptr<Inode> inode_;
};

namespace {

// Reads from a copy made on opening, so later writes to the file do not show. At the end, read
// returns 0.
class Reader : public ReadableFile {
public:
    explicit Reader(std::string bytes)
        : bytes_(std::move(bytes))
    {
    }
    std::size_t read(char* data, std::size_t size) override
    {
        const std::size_t count = std::min(size, bytes_.size() - position_);
        std::memcpy(data, bytes_.data() + position_, count);
        position_ += count;
        return count;
    }

private:
    std::string bytes_;
    std::size_t position_ = 0;
};

[[noreturn]] void fail(const std::string& what, const std::string& name, const char* reason)
{
    throw FileError(what + " " + name + ": " + reason);
}

} // namespace

CrashingFileSystem::CrashingFileSystem() = default;
CrashingFileSystem::~CrashingFileSystem() = default;

// Makes different spellings of a path one map key: "a/./b/" becomes "a/b", and "." becomes the
// empty string, which stands for the working folder. The root keeps its slash.
std::string CrashingFileSystem::key(const std::filesystem::path& path)
{
    std::string name = path.lexically_normal().string();
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return name == "." ? std::string() : name;
}

// The parent of "a" is the empty string and the parent of "/" is "/" again, so a loop going
// upwards has to stop at both.
std::string CrashingFileSystem::parentOf(const std::string& key)
{
    return std::filesystem::path(key).parent_path().string();
}

bool CrashingFileSystem::folderExists(const std::string& key) const
{
    return key.empty() || key == "/" || folders_.contains(key);
}

void CrashingFileSystem::needFolder(const std::string& key, const std::string& what) const
{
    if (!folderExists(parentOf(key)))
        fail(what, key, "No such file or directory");
}

// Callers count before they make their change, so the picture taken at step n holds the effects of
// steps 1 to n - 1 only.
void CrashingFileSystem::counted()
{
    ++operations_;
    if (crashAt_ && operations_ == *crashAt_)
        crashed_ = image();
}

// Joins the durable names with the synced bytes. A name that was synced with its folder before its
// bytes were ever synced therefore comes back as an empty file.
CrashingFileSystem::DiskImage CrashingFileSystem::image() const
{
    DiskImage disk;
    disk.folders = durableFolders_;
    for (const auto& [name, inode] : durableFiles_)
        disk.files[name] = inode->synced;
    return disk;
}

void CrashingFileSystem::putDurable(const std::filesystem::path& path, const std::string& bytes)
{
    const std::string name = key(path);
    auto inode = std::make_shared<Inode>(Inode { bytes, bytes });
    files_[name] = inode;
    durableFiles_[name] = inode;
}

// Adds this folder alone; its parents have to be added too, or restart drops it as unreachable.
void CrashingFileSystem::putDurableFolder(const std::filesystem::path& folder)
{
    folders_.insert(key(folder));
    durableFolders_.insert(key(folder));
}

// Counts from now, not from the start: after 5 operations a count of 2 takes the picture at the
// 7th. A count of 0 never matches, because the counter is raised before it is compared.
void CrashingFileSystem::crashAfterOperations(std::size_t count)
{
    crashAt_ = operations_ + count;
    crashed_.reset();
}

// Without a picture, because none was asked for or the step was not reached, the crash happens
// now. Files get new inodes, so a writer left open from before no longer reaches them.
void CrashingFileSystem::restart()
{
    DiskImage disk = crashed_ ? *crashed_ : image();
    crashAt_.reset();
    crashed_.reset();
    // A name whose folder never reached the disk went with the folder.
    const auto reachable = [&disk](std::string name) {
        // For "a/b/c" this looks for "a/b" and then "a"; one missing folder is enough to lose the
        // name.
        for (name = parentOf(name); !name.empty() && name != "/"; name = parentOf(name))
            if (!disk.folders.contains(name))
                return false;
        return true;
    };
    files_.clear();
    durableFiles_.clear();
    folders_.clear();
    for (const std::string& folder : disk.folders)
        if (reachable(folder))
            folders_.insert(folder);
    for (const auto& [name, bytes] : disk.files) {
        if (!reachable(name))
            continue;
        files_[name] = std::make_shared<Inode>(Inode { bytes, bytes });
        durableFiles_[name] = files_[name];
    }
    durableFolders_ = folders_;
}

std::optional<std::string> CrashingFileSystem::contents(const std::filesystem::path& path) const
{
    const auto found = files_.find(key(path));
    if (found == files_.end())
        return std::nullopt;
    return found->second->bytes;
}

std::vector<std::string> CrashingFileSystem::names() const
{
    std::vector<std::string> listed;
    for (const auto& entry : files_)
        listed.push_back(entry.first);
    for (const std::string& folder : folders_)
        listed.push_back(folder + "/");
    std::sort(listed.begin(), listed.end());
    return listed;
}

std::unique_ptr<WritableFile> CrashingFileSystem::create(const std::filesystem::path& path)
{
    const std::string name = key(path);
    needFolder(name, "Cannot create file");
    if (folders_.contains(name))
        fail("Cannot create file", name, "Is a directory");
    counted();
    // A new name gets an empty pointer here, which tells it from an existing file. An existing
    // file keeps its inode, and with it the synced bytes that a crash brings back.
    auto& inode = files_[name];
    if (inode)
        inode->bytes.clear(); // the truncation, like the bytes, reaches the disk with a sync
    else
        inode = std::make_shared<Inode>();
    return std::make_unique<Writer>(*this, inode);
}

std::unique_ptr<ReadableFile> CrashingFileSystem::openRead(const std::filesystem::path& path)
{
    const auto found = files_.find(key(path));
    if (found == files_.end())
        fail("Cannot open file", key(path), "No such file or directory");
    return std::make_unique<Reader>(found->second->bytes);
}

bool CrashingFileSystem::exists(const std::filesystem::path& path)
{
    const std::string name = key(path);
    return files_.contains(name) || folderExists(name);
}

// Changes the visible names only. Until syncFolder runs, the disk keeps the source under its old
// name and a replaced target with its old inode, so a crash brings back the old content.
void CrashingFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const std::string source = key(from);
    const std::string target = key(to);
    const auto found = files_.find(source);
    if (found == files_.end())
        fail("Cannot rename " + source + " to", target, "No such file or directory");
    needFolder(target, "Cannot rename " + source + " to");
    if (folders_.contains(target))
        fail("Cannot rename " + source + " to", target, "Is a directory");
    counted();
    std::shared_ptr<Inode> inode = found->second;
    files_.erase(found);
    files_[target] = std::move(inode);
}

// A missing name is no error but still counts as a step, and the disk keeps the name until its
// folder is synced.
void CrashingFileSystem::remove(const std::filesystem::path& path)
{
    counted();
    files_.erase(key(path));
}

void CrashingFileSystem::syncFolder(const std::filesystem::path& folder)
{
    const std::string name = key(folder);
    if (!folderExists(name))
        fail("Cannot open folder", name, "No such file or directory");
    counted();
    // Old names go first, so that removed and renamed files vanish from the disk too. Only direct
    // children are touched: a move between folders needs both folders synced.
    std::erase_if(durableFiles_, [&](const auto& entry) { return parentOf(entry.first) == name; });
    for (const auto& [file, inode] : files_)
        if (parentOf(file) == name)
            durableFiles_[file] = inode;
    std::erase_if(durableFolders_, [&](const std::string& child) { return parentOf(child) == name; });
    for (const std::string& child : folders_)
        if (parentOf(child) == name)
            durableFolders_.insert(child);
}

bool CrashingFileSystem::createFolder(const std::filesystem::path& folder)
{
    const std::string name = key(folder);
    if (folderExists(name))
        return false;
    needFolder(name, "Cannot create folder");
    if (files_.contains(name))
        fail("Cannot create folder", name, "Not a directory");
    counted();
    folders_.insert(name);
    return true;
}

// Returns an empty string when each crash leaves either the old or the new content. The save runs
// once in full and once more per step, each time on a fresh file system, so it must perform the
// same operations every time.
std::string crashSafetyProblem(const std::filesystem::path& file, const std::string& before,
    const std::function<void(CrashingFileSystem&)>& save)
{
    const auto shown = [](const std::optional<std::string>& bytes) {
        return bytes ? "'" + *bytes + "'" : std::string("no file");
    };
    CrashingFileSystem whole;
    // No parent folder is put on the disk here, so the file has to lie directly in the working
    // folder or the root to survive a restart.
    whole.putDurable(file, before);
    save(whole);
    const std::optional<std::string> after = whole.contents(file);
    if (after == before)
        return "the save left " + file.string() + " as it was, so old and new cannot be told apart";
    const std::size_t steps = whole.operations();
    // Crashes after the last operation, which the loop below cannot do, as its pictures precede
    // their step. A save that renames but never syncs the folder is caught here.
    whole.restart();
    if (whole.contents(file) != after)
        return "a crash after the save had returned left " + shown(whole.contents(file)) + " instead of "
            + shown(after);
    for (std::size_t step = 1; step <= steps; ++step) {
        CrashingFileSystem files;
        files.putDurable(file, before);
        files.crashAfterOperations(step);
        // The save is not interrupted but runs to its end; the crash is the picture taken on the
        // way. With create, write, sync, close, rename and syncFolder, all 6 pictures still show
        // the old content.
        save(files);
        files.restart();
        const std::optional<std::string> found = files.contents(file);
        if (found != before && found != after)
            return "a crash after step " + std::to_string(step) + " of " + std::to_string(steps) + " left "
                + shown(found) + " in " + file.string();
    }
    return {};
}

} // namespace qb::test

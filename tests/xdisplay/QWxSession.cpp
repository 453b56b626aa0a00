#include "tests/xdisplay/QWxSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

// Last: its macros (None, Status, True) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace qwtest {

namespace {

using Clock = std::chrono::steady_clock;

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

// The whole screen read into shared memory (MIT-SHM), with the picture
// before it kept for comparison: a settle reads the screen several times
// a second, and through the connection each read would copy five
// megabytes twice and allocate them afresh.
class ScreenReader {
public:
    explicit ScreenReader(Display* display) : display_(display) {
        if (display_ == nullptr || !XShmQueryExtension(display_)) return;
        const int screen = DefaultScreen(display_);
        image_ = XShmCreateImage(display_, DefaultVisual(display_, screen),
                                 static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, nullptr, &segment_,
                                 static_cast<unsigned>(DisplayWidth(display_, screen)),
                                 static_cast<unsigned>(DisplayHeight(display_, screen)));
        if (image_ == nullptr) return;
        const size_t bytes = static_cast<size_t>(image_->bytes_per_line) * static_cast<size_t>(image_->height);
        segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (segment_.shmid >= 0) {
            segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
            segment_.readOnly = False;
            attached_ = segment_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display_, &segment_);
            XSync(display_, False);
            // Marked for removal now: it goes when both sides let it go.
            shmctl(segment_.shmid, IPC_RMID, nullptr);
        }
    }
    ~ScreenReader() {
        if (attached_) {
            XShmDetach(display_, &segment_);
            XSync(display_, False);
        }
        if (segment_.shmaddr != nullptr && segment_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment_.shmaddr);
        if (image_ != nullptr) {
            image_->data = nullptr;
            XDestroyImage(image_);
        }
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Reads the screen; how many of its 32-bit pixels differ from the
    // previous read (-1 for the first read, or when the screen cannot be
    // read).
    long readAndCompare() {
        XImage* image = attached_ && XShmGetImage(display_, DefaultRootWindow(display_), image_, 0, 0, AllPlanes)
                            ? image_
                            : readSlowly();
        long changed = -1;
        if (image != nullptr && image->bits_per_pixel == 32) {
            // The server's 24-bit screen comes as 32-bit pixels, row after row.
            const size_t count = static_cast<size_t>(image->bytes_per_line / 4) * static_cast<size_t>(image->height);
            const auto* now = reinterpret_cast<const uint32_t*>(image->data);
            if (previous_.size() == count) {
                // A still screen is the usual answer: one comparison of the
                // whole, and nothing new to keep.
                changed = 0;
                if (std::memcmp(previous_.data(), now, count * 4) != 0)
                    for (size_t i = 0; i < count; ++i) changed += previous_[i] != now[i];
            }
            if (changed != 0) previous_.assign(now, now + count);
        } else {
            previous_.clear();
        }
        if (image != nullptr && image != image_) XDestroyImage(image);
        return changed;
    }

private:
    // Through the connection, where the server offers no shared memory.
    XImage* readSlowly() const {
        if (display_ == nullptr) return nullptr;
        const int screen = DefaultScreen(display_);
        return XGetImage(display_, DefaultRootWindow(display_), 0, 0,
                         static_cast<unsigned>(DisplayWidth(display_, screen)),
                         static_cast<unsigned>(DisplayHeight(display_, screen)), AllPlanes, ZPixmap);
    }

    Display* display_;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool attached_ = false;
    std::vector<uint32_t> previous_;
};

XSession::XSession() {
    static int sessions = 0;
    scratch_ = "/tmp/qw-xsession-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    mkdir(scratch_.c_str(), 0700);

    // The server writes the number of the display it found free on the pipe.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        error_ = "no pipe";
        return;
    }
    server_ = start({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                     "tcp", "-noreset"},
                    {}, "", scratch_ + "/xvfb.log", pipeFds[1]);
    close(pipeFds[1]);
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buffer[32];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    if (number.find('\n') == std::string::npos) {
        error_ = "Xvfb did not start (is it installed? scripts/install-deps.sh installs it)";
        return;
    }
    display_ = ":" + firstLine(number);

    connection_ = XOpenDisplay(display_.c_str());
    screen_ = std::make_unique<ScreenReader>(connection_);
    windowManager_ = start({"openbox"}, {"DISPLAY=" + display_}, "", scratch_ + "/openbox.log");
    const auto managed = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < managed) {
        if (run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") != std::string::npos) return;
        pause(100);
    }
    error_ = "openbox did not start on " + display_ + ": " + readFile(scratch_ + "/openbox.log");
}

XSession::~XSession() {
    endProgram();
    screen_.reset();
    if (connection_ != nullptr) XCloseDisplay(connection_);
    stop(windowManager_);
    stop(server_);
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
}

pid_t XSession::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& folder, const std::string& log, int keepFd) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: its own process group, so that it can be ended with all
    // it started; output to the log; the given file descriptor kept.
    setpgid(0, 0);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

void XSession::stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        pause(20);
    }
    pid = -1;
}

ProcessResult XSession::run(const std::vector<std::string>& argv) const {
    // env finds the program on the PATH (runProcess takes a path).
    std::vector<std::string> withDisplay{"/usr/bin/env", "DISPLAY=" + display_};
    withDisplay.insert(withDisplay.end(), argv.begin(), argv.end());
    return runProcess(withDisplay);
}

void XSession::startProgram(const std::string& folder, const std::vector<std::string>& args) {
    std::vector<std::string> argv{std::string(QW_BINARY_DIR) + "/app/quizwright"};
    argv.insert(argv.end(), args.begin(), args.end());
    programLog_ = folder + "/program.log";
    // Freed memory is overwritten: the sanitizer sees only our own code's
    // uses of it, and Qt's use of a window or menu freed under it then
    // ends the program at once instead of passing unseen.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string asan = "ASAN_OPTIONS=" + std::string(sanitizer != nullptr ? sanitizer : "") +
                             (sanitizer != nullptr && *sanitizer != '\0' ? ":" : "") + "max_free_fill_size=65536";
    std::vector<std::string> env = {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "HOME=" + folder, asan};
    env.insert(env.end(), programEnvironment_.begin(), programEnvironment_.end());
    program_ = start(argv, env, folder, programLog_);
}

void XSession::endProgram() {
    // The program is not asked: what it would do on leaving is not tested.
    if (program_ > 0) kill(program_, SIGKILL);
    stop(program_);
}

bool XSession::programRunning() const {
    if (program_ <= 0) return false;
    // Only looked at: endProgram collects it.
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(program_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

bool XSession::programExitedCleanly() const {
    if (program_ <= 0) return false;
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(program_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == program_ && info.si_code == CLD_EXITED && info.si_status == 0;
}

std::string XSession::programLog() const { return programLog_.empty() ? std::string() : readFile(programLog_); }

std::string XSession::waitForWindow(const std::string& title, int seconds) const {
    const ProcessResult r = run({"timeout", std::to_string(seconds), "xdotool", "search", "--sync", "--onlyvisible",
                                 "--name", title});
    return r.exitCode == 0 ? firstLine(r.out) : std::string();
}

bool XSession::waitForNoWindow(const std::string& title, int seconds) const {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
        if (run({"xdotool", "search", "--onlyvisible", "--name", title}).out.empty()) return true;
        pause(100);
    }
    return false;
}

void XSession::settle(int seconds) const {
    // The screen still (a caret's pixels aside) for a second, read every
    // 150 ms: a program slowed by a busy machine may leave the screen still
    // for a moment before it shows what it did, and runs its own short
    // timers (an editor binds the Edit menu 250 ms after it opens) late.
    if (screen_ == nullptr) return;  // no server
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    static_cast<void>(screen_->readAndCompare());
    auto stillSince = Clock::now();
    while (Clock::now() < deadline && Clock::now() - stillSince < std::chrono::seconds(1)) {
        pause(150);
        const long changed = screen_->readAndCompare();
        if (changed < 0 || changed > 64) stillSince = Clock::now();
    }
}

long XSession::pixelsWhere(int x, int y, int width, int height,
                           const std::function<bool(int red, int green, int blue)>& colour) const {
    if (connection_ == nullptr) return -1;
    XImage* image = XGetImage(connection_, DefaultRootWindow(connection_), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    long count = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            // A 24-bit screen's pixel: red, green and blue from the top byte down.
            const unsigned long pixel = XGetPixel(image, column, row);
            count += colour(static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                            static_cast<int>(pixel & 0xff));
        }
    XDestroyImage(image);
    return count;
}

bool XSession::waitUntil(const std::function<bool()>& condition, int seconds) const {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        pause(50);
    }
    return true;
}

void XSession::keys(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
        run({"xdotool", "key", "--clearmodifiers", name});
        settle();
    }
}

void XSession::repeatKey(const std::string& name, int times) const {
    run({"xdotool", "key", "--clearmodifiers", "--repeat", std::to_string(times), "--delay", "40", name});
    settle();
}

void XSession::type(const std::string& text) const {
    run({"xdotool", "type", "--delay", "40", text});
    settle();
}

void XSession::click(int x, int y) const {
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    settle();
}

std::string XSession::property(const std::string& window, const std::string& name) const {
    return firstLine(run({"xprop", "-id", window, name}).out);
}

std::vector<std::string> XSession::stackingOrder() const {
    std::istringstream in(run({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).out);
    std::vector<std::string> ids;
    for (std::string word; in >> word;) {
        if (word.back() == ',') word.pop_back();
        if (word.rfind("0x", 0) == 0) ids.push_back(word);
    }
    return ids;
}

std::string XSession::hexId(const std::string& window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", std::strtoul(window.c_str(), nullptr, 10));
    return text;
}

void XSession::screenshot(const std::string& path, int x, int y, int width, int height) const {
    run({"import", "-silent", "-window", "root", "-crop",
         std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y),
         "+repage", path});
}

long XSession::differingPixels(const std::string& a, const std::string& b) {
    // compare prints the count of differing pixels on its error output.
    const ProcessResult r = runProcess({"/usr/bin/env", "compare", "-metric", "AE", a, b, "null:"});
    try {
        return static_cast<long>(std::stod(r.err));
    } catch (...) {
        return -1;
    }
}

}  // namespace qwtest

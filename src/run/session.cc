#include "run/session.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>

#include "base/checkpoint.h"
#include "host/background_files.h"
#include "host/byte_sink.h"
#include "host/key_events.h"
#include "host/posix_file_system.h"
#include "host/signals.h"
#include "host/terminal.h"
#include "run/command_tail.h"
#include "run/front_door.h"
#include "run/program.h"
#include "run/way_out.h"
#include "screen/cell_screen.h"
#include "screen/printer_echo.h"
#include "screen/renderer.h"
#include "screen/stream_screen.h"
#include "screen/terminal_requests.h"
#include "screen/text_screen.h"
#include "text/devices.h"
#include "text/line_reader.h"
#include "text/line_writer.h"
#include "text/open_steps.h"

namespace glem2 {
namespace {

constexpr int kScreenWidth = 80;
constexpr int kScreenHeight = 25;
// A stream of small texts goes out in large writes.
constexpr std::size_t kOutputCapacity = 1 << 20;

[[noreturn]] void startup_failure(const char* message) {
  // Whatever of the terminal was taken already is given back first.
  host::emergency_restore();
  std::string text = std::string("\r\n") + message + "\r\n";
  ssize_t ignored = ::write(1, text.data(), text.size());
  (void)ignored;
  ::_exit(255);
}

GlyphSet glyphs_of_locale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0 ? GlyphSet::kUtf8
                                                                  : GlyphSet::kAscii;
}

// The process's side of the run, wired together: the terminal, the keys,
// the screen and its renderer, the files, the requests and the way out.
class Session : public RunHost {
 public:
  Session() : out_(1, kOutputCapacity), err_(2) {}

  void set_up();
  RunContext& context() { return *run_; }

  host::ByteSink& out() override { return out_; }
  host::ByteSink& err() override { return err_; }
  void release_display() override;
  bool input_is_console() const override { return input_console_; }
  bool output_is_console() const override { return console_mode_; }
  host::Keyboard* keyboard() override { return &keys_; }
  // A stream's bytes go to standard output alone; a console's cells are
  // read by the renderer only at a request, which waits for the lines, and
  // at a bell, which rings in their order.
  bool raw_lines_apart() const override { return true; }
  void leave(int status, bool broken) override;

 private:
  void set_up_terminal();

  host::FdSink out_;
  host::FdSink err_;
  host::Terminal terminal_;
  host::KeyEvents keys_;
  bool console_mode_ = false;
  bool input_console_ = false;
  std::unique_ptr<TextScreen> screen_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<host::PosixFileSystem> fs_;
  std::unique_ptr<host::BackgroundFiles> files_;
  FileTable table_;
  std::unique_ptr<OpenSteps> steps_;
  DeviceAccess access_;
  std::unique_ptr<FileIo> io_;
  std::unique_ptr<LineReader> reader_;
  std::unique_ptr<LineWriter> writer_;
  std::unique_ptr<RunContext> run_;
  std::unique_ptr<PrinterEcho> echo_;
  std::unique_ptr<TerminalRequests> requests_;
};

void Session::set_up_terminal() {
  // A job in the background leaves the terminal's modes and keys alone.
  bool have_terminal = terminal_.open_controlling() && terminal_.in_foreground();
  // The handlers come before the terminal is taken over, so that a signal
  // meanwhile still finds the way to put it back.
  if (have_terminal || console_mode_) host::install_terminal_handlers();
  if (have_terminal && !terminal_.take_keys()) {
    if (console_mode_) startup_failure("Error during run-time initialization");
    have_terminal = false;
  }
  host::TerminalSize size = host::Terminal::size_of(1).value_or(host::TerminalSize{});
  if (!console_mode_) {
    screen_ = std::make_unique<StreamScreen>(kScreenWidth, kScreenHeight, out_);
  } else {
    std::string typed;
    std::optional<host::Position> cursor =
        have_terminal ? terminal_.query_cursor(1, typed) : std::nullopt;
    keys_.add_typed_ahead(typed);
    // The screen is the old machine's, whatever the terminal's size: the
    // renderer places it on the terminal.
    auto cells = std::make_unique<CellScreen>(kScreenWidth, kScreenHeight, out_);
    host::Position start = cursor.value_or(host::Position{});
    renderer_ = std::make_unique<Renderer>(*cells, out_, glyphs_of_locale(), size, start.row);
    host::Position on_screen = renderer_->model_position(start);
    cells->start_at(on_screen.row, on_screen.column);
    screen_ = std::move(cells);
    screen_->set_listener(renderer_.get());
    renderer_->begin();
  }
  if (!keys_.start(have_terminal ? terminal_.fd() : -1, console_mode_) && console_mode_) {
    // Without its thread, a console run has neither keys nor frames.
    startup_failure("Error during run-time initialization");
  }
  // Before the run waits for anybody, what it has shown goes out.
  keys_.set_before_wait([this] { out_.flush(); });
}

void Session::set_up() {
  console_mode_ = host::Terminal::is_terminal(1);
  // A reader of standard output that stops taking bytes cannot hold up a
  // break.
  out_.give_up_on_break(host::KeyEvents::break_fd());
  input_console_ = host::Terminal::is_terminal(0);
  host::install_request_handlers();
  set_up_terminal();
  fs_ = std::make_unique<host::PosixFileSystem>(keys_.attention_fd(), host::KeyEvents::break_fd());
  fs_->set_before_wait([this] { out_.flush(); });
  // The ordinary files are read ahead and written behind the run.
  files_ = std::make_unique<host::BackgroundFiles>(*fs_);
  steps_ = std::make_unique<OpenSteps>(*files_, table_);
  access_.screen = screen_.get();
  access_.console = &out_;
  access_.console_on_screen = console_mode_;
  access_.keyboard = &keys_;
  io_ = std::make_unique<FileIo>(*files_, access_);
  reader_ = std::make_unique<LineReader>(*steps_, *io_);
  writer_ = std::make_unique<LineWriter>(*steps_, *io_);
  writer_->set_late_writer(files_.get());
  run_ = std::unique_ptr<RunContext>(
      new RunContext{*screen_, table_, *reader_, *writer_, *this, RunState{}});
  std::string printer = port_path(access_, FileKind::kLpt1);
  echo_ = std::make_unique<PrinterEcho>(
      *screen_, renderer_.get(), [this, printer] { return fs_->open_write(printer, true).handle; });
  requests_ = std::make_unique<TerminalRequests>(keys_, renderer_.get(), *echo_);
  set_attention_handler(requests_.get());
}

void Session::release_display() {
  if (renderer_) renderer_->release();
  out_.flush();
}

void Session::leave(int status, bool broken) {
  release_display();
  if (renderer_) renderer_->give_back();
  echo_->stop();
  int signal = broken ? host::KeyEvents::break_cause() : 0;
  // A break noted without its cause is the break key's.
  if (broken && signal == 0) signal = SIGINT;
  leave_process(status, terminal_, keys_.take_typed_ahead(), out_, err_, signal);
}

}  // namespace

void run_session(int argc, const char* const* argv) {
  // A process may be started with no arguments at all, not even its name.
  std::span<const char* const> arguments;
  if (argc > 0) arguments = {argv + 1, static_cast<std::size_t>(argc - 1)};
  if (std::optional<std::string> answer = front_door_answer(arguments)) {
    host::FdSink out(1);
    out.write(*answer);
    out.flush();
    ::_exit(out.first_error() == 0 ? 0 : 1);
  }
  static Session* session = nullptr;
  try {
    session = new Session();
    session->set_up();
  } catch (const std::bad_alloc&) {
    startup_failure("Out of memory");
  }
  run_program(session->context(), read_command_words(arguments));
}

}  // namespace glem2

#include "tests/fuzz/chained_start_once.h"

#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/console/key_line.h"
#include "runtime/display/display_lock.h"
#include "runtime/display/images.h"
#include "runtime/display/screen_statements.h"
#include "runtime/files/chained_start.h"
#include "runtime/files/file_table.h"
#include "runtime/frame/command_line.h"
#include "runtime/frame/errors.h"
#include "runtime/platform/scripted.h"
#include "runtime/strings/string_store.h"
#include "tests/support/console_fixture.h"

namespace chained_start_once {

namespace {

const std::string kCommand = std::string(kWords) + " " + std::string(kChainMarker).substr(0, 20) + kChainName;

std::size_t page_bytes(const RtImage* im) { return std::size_t{im->width} * im->height * im->bytes_per_pixel; }

// The first text screen as it was made: the page records, their palettes, the pages'
// memory and the screen's globals.
struct FirstScreen {
  std::vector<int32_t> page_table;
  std::vector<RtImage> records;
  std::vector<std::vector<uint32_t>> palettes;
  std::vector<std::vector<uint8_t>> memory;
  int32_t display, dest, source;
};
FirstScreen first;

void keep_first_screen() {
  // Into the storage of the last time: no allocation once the vectors have their size.
  first.page_table.assign(page_table.begin(), page_table.end());
  first.records.resize(page_table.size());
  first.palettes.resize(page_table.size());
  first.memory.resize(page_table.size());
  for (std::size_t p = 0; p < page_table.size(); ++p) {
    const RtImage* im = image_at(page_table[p]);
    first.records[p] = *im;
    first.palettes[p].assign(im->palette, im->palette + 256);
    first.memory[p].assign(im->data, im->data + page_bytes(im));
  }
  first.display = display_image.load();
  first.dest = dest_image;
  first.source = source_image;
}

// Whether the screen is still made of the first screen's pages: the same records over
// the same memory and palettes, which a chained start may have written but did not
// free. Records of a new screen that took the same slots have memory of their own.
bool same_pages_as_first() {
  if (screen_is_image || page_table.size() != first.page_table.size() ||
      page_count != static_cast<int32_t>(first.page_table.size())) {
    return false;
  }
  for (std::size_t p = 0; p < page_table.size(); ++p) {
    const RtImage* im = image_at(page_table[p]);
    const RtImage& kept = first.records[p];
    if (page_table[p] != first.page_table[p] || !im->in_use || im->data != kept.data ||
        im->palette != kept.palette || im->image_flags != kept.image_flags) {
      return false;
    }
  }
  return true;
}

// The screen as start-up makes it. When the chained start kept the first screen's pages,
// they get back their records, palettes and memory; otherwise a pending WIDTH request of
// the first screen's size and font has SCREEN 0 build every page anew, which is slower.
void first_text_screen() {
  if (same_pages_as_first()) {
    for (std::size_t p = 0; p < page_table.size(); ++p) {
      RtImage* im = image_at(page_table[p]);
      *im = first.records[p];
      std::memcpy(im->palette, first.palettes[p].data(), 256 * sizeof(uint32_t));
      std::memcpy(im->data, first.memory[p].data(), first.memory[p].size());
    }
    display_image.store(first.display);
    dest_image = first.dest;
    source_image = first.source;
    last_active_page = 0;
    width_request[0] = width_request[1] = width_request[2] = -1;
    frame_valid.store(0);
  } else {
    width_request[0] = 80;
    width_request[1] = 25;
    width_request[2] = 16;
    screen(0, 0, 0, 0, 1);
    keep_first_screen();
  }
  locate_50_allowed = 1;
}

uint64_t hash(const void* bytes, std::size_t size) {
  uint64_t h = 0xcbf29ce484222325u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ static_cast<const uint8_t*>(bytes)[i]) * 0x100000001b3u;
  return h;
}

class Lines {
 public:
  template <typename T>
  void add(const char* name, T value) {
    text_ += name;
    text_ += '=';
    if constexpr (std::is_floating_point_v<T>) {
      // Bits, so that -0 and 0 or two NaNs are told apart.
      uint64_t bits = 0;
      std::memcpy(&bits, &value, sizeof value);
      text_ += std::to_string(bits);
    } else {
      text_ += std::to_string(value);
    }
    text_ += ' ';
  }
  void add_text(const char* name, std::string_view value) {
    text_ += name;
    text_ += "=[";
    text_ += value;
    text_ += "] ";
  }
  void end_line() { text_ += '\n'; }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// The page number of an image of the page table, -1 when it is none.
int32_t page_of(int32_t index) {
  for (int32_t p = 0; p < page_count; ++p) {
    if (page_table[static_cast<std::size_t>(p)] == index && index != 0) return p;
  }
  return -1;
}

void describe_page(Lines& out, int32_t p, const RtImage* im) {
  out.add("page", p);
  out.add("in_use", im->in_use);
  out.add("is_text", im->is_text);
  out.add("is_console", im->is_console);
  out.add("width", im->width);
  out.add("height", im->height);
  out.add("bytes_per_pixel", im->bytes_per_pixel);
  out.add("bits_per_pixel", im->bits_per_pixel);
  out.add("colour_mask", im->colour_mask);
  out.add("mode", im->mode);
  out.add("fg", im->fg);
  out.add("bg", im->bg);
  out.add("draw_colour", im->draw_colour);
  out.add("font", im->font);
  out.add("view_top", im->view_top);
  out.add("view_bottom", im->view_bottom);
  out.add("cursor_col", im->cursor_col);
  out.add("cursor_row", im->cursor_row);
  out.add("cursor_visible", im->cursor_visible);
  out.add("cursor_start", im->cursor_start);
  out.add("cursor_stop", im->cursor_stop);
  out.add("image_flags", im->image_flags);
  out.add("clear_colour", im->clear_colour);
  out.add("no_blend", im->no_blend);
  out.add("pending_break", im->pending_break);
  out.add("print_mode", im->print_mode);
  out.add("gview_x1", im->gview_x1);
  out.add("gview_y1", im->gview_y1);
  out.add("gview_x2", im->gview_x2);
  out.add("gview_y2", im->gview_y2);
  out.add("gview_origin_x", im->gview_origin_x);
  out.add("gview_origin_y", im->gview_origin_y);
  out.add("gfx_x", im->gfx_x);
  out.add("gfx_y", im->gfx_y);
  out.add("view_state", im->view_state);
  out.add("map_scale_x", im->map_scale_x);
  out.add("map_scale_y", im->map_scale_y);
  out.add("map_offset_x", im->map_offset_x);
  out.add("map_offset_y", im->map_offset_y);
  out.add("win_x1", im->win_x1);
  out.add("win_y1", im->win_y1);
  out.add("win_x2", im->win_x2);
  out.add("win_y2", im->win_y2);
  out.add("draw_angle", im->draw_angle);
  out.add("draw_scale", im->draw_scale);
  out.add("data", im->data == nullptr ? 0 : hash(im->data, page_bytes(im)));
  out.add("palette", im->palette == nullptr ? 0 : hash(im->palette, 256 * sizeof(uint32_t)));
  // Which page's palette this one is: pages made later share page 0's.
  const RtImage* first = page_table[0] != 0 ? image_at(page_table[0]) : nullptr;
  out.add("palette_of_page_0", first != nullptr && im->palette == first->palette);
  out.end_line();
}

}  // namespace

void prepare() {
  start_console_runtime();
  char program[] = "ravok";
  char* argv[] = {program};
  command_string_init(1, argv);
  keep_first_screen();
  file_handles_init();
}

void start(const uint8_t* data, std::size_t size) {
  scripted::memory_file_write(kNeighbourName, kNeighbourBytes);
  scripted::memory_file_write(kChainName, std::string_view(reinterpret_cast<const char*>(data), size));
  string_assign(command_string, string_from_literal(kCommand.data(), static_cast<int32_t>(kCommand.size())));
  chained_start_check();
}

void set_back() {
  // Nothing runs while an error is pending, the setting back included.
  pending_error.store(0, std::memory_order_relaxed);
  first_text_screen();
  file_handles_init();
  scripted::memory_files_clear();
  scripted::clear_directory_changes();
}

std::string restored_state() {
  Lines out;
  out.add_text("command", std::string_view(reinterpret_cast<const char*>(command_string->data),
                                           static_cast<std::size_t>(command_string->len)));
  out.end_line();
  for (const std::string& d : scripted::directory_changes()) out.add_text("directory_change", d);
  out.end_line();
  for (const std::string& name : scripted::memory_file_names()) {
    std::string bytes;
    scripted::memory_file_read(name, &bytes);
    out.add_text("file", name);
    out.add("bytes", hash(bytes.data(), bytes.size()));
  }
  out.end_line();
  out.add("error", pending_error.load());
  out.add("freefile", freefile());
  out.add("file_numbers", file_numbers.size());
  out.add("free_handles", free_handles.size());
  int32_t open_handles = 0;
  for (const FileHandle& h : file_handles) open_handles += h.in_use;
  out.add("open_handles", open_handles);
  out.end_line();
  out.add("page_count", page_count);
  out.add("screen_is_image", screen_is_image);
  out.add("last_active_page", last_active_page);
  out.add("width_request_0", width_request[0]);
  out.add("width_request_1", width_request[1]);
  out.add("width_request_2", width_request[2]);
  out.add("locate_50_allowed", locate_50_allowed);
  out.add("display_page", page_of(display_image.load()));
  out.add("dest_page", page_of(dest_image));
  out.add("source_page", page_of(source_image));
  out.add("key_line_wanted", key_line_wanted);
  out.add("key_line_shown", key_line_shown);
  out.add("key_line_force", key_line_force);
  out.add("frame_valid", frame_valid.load());
  // Images left alive beside the pages would be a leak that grows run by run.
  int32_t live_images = 0;
  for (int32_t i = 0; i < image_count; ++i) live_images += image_is_live(i);
  out.add("live_images", live_images);
  out.end_line();
  for (int32_t p = 0; p < page_count; ++p) {
    const int32_t index = page_table[static_cast<std::size_t>(p)];
    if (index != 0) describe_page(out, p, image_at(index));
  }
  return out.take();
}

}  // namespace chained_start_once

// Image functions for program code. All do nothing while an error is pending; the
// functions then return 0. `passed` flags say whether the optional argument was given.
#pragma once

#include <cstdint>

// The handle (negated index), -1 when memory ran out, 0 on error 5.
int32_t new_image(int32_t width, int32_t height, int32_t mode, int32_t mode_passed);
void free_image(int32_t handle, int32_t passed);
void set_dest(int32_t handle_or_page);
void set_source(int32_t handle_or_page);
int32_t dest_handle();
int32_t source_handle();
int32_t display_handle();
// Width of the image (columns on a text page, pixels otherwise); the destination's
// when not passed.
int32_t image_width(int32_t handle_or_page, int32_t passed);
void set_font(int32_t font, int32_t handle_or_page, int32_t passed);
void set_palette_colour(int32_t index, uint32_t colour, int32_t handle_or_page, int32_t passed);
void blend_on(int32_t handle_or_page, int32_t passed);
void blend_off(int32_t handle_or_page, int32_t passed);

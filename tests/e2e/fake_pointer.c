/* fake_pointer: moves and presses KWin's pointer as a person would, through KWin's fake input
 * protocol, so that a drag can start in a native Wayland client: Wayland lets a client start a
 * drag only from a real button press on it, which no X11 tool can give there.
 *
 * Reads commands from standard input, one a line, and carries each out before the next:
 *   move X Y      the pointer to X, Y on the screen, in logical pixels
 *   press         the left button down
 *   release       the left button up
 *   wait MS       a pause
 * Ends with status 1 where the compositor offers no fake input. */
#include "fake-input-client-protocol.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

struct state
{
    struct org_kde_kwin_fake_input *fake_input;
};

static void on_global(void *data, struct wl_registry *registry, uint32_t name,
                      const char *interface, uint32_t version)
{
    struct state *state = data;
    /* Absolute motion came in version 3. */
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 3)
        state->fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3);
}

static void on_global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = { on_global, on_global_remove };

static void pause_ms(long ms)
{
    struct timespec pause = { ms / 1000, (ms % 1000) * 1000000L };
    nanosleep(&pause, NULL);
}

static int run(struct wl_display *display, struct org_kde_kwin_fake_input *fake_input)
{
    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        double x, y;
        long ms;
        if (sscanf(line, "move %lf %lf", &x, &y) == 2)
            org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_double(x),
                                                            wl_fixed_from_double(y));
        else if (strncmp(line, "press", 5) == 0)
            org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        else if (strncmp(line, "release", 7) == 0)
            org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        else if (sscanf(line, "wait %ld", &ms) == 1)
            pause_ms(ms);
        else {
            fprintf(stderr, "fake_pointer: unknown command: %s", line);
            return 2;
        }
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "fake_pointer: the compositor went away\n");
            return 1;
        }
    }
    return 0;
}

int main(void)
{
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "fake_pointer: no Wayland display\n");
        return 1;
    }
    struct state state = { NULL };
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &state);
    wl_display_roundtrip(display);
    if (!state.fake_input) {
        fprintf(stderr, "fake_pointer: the compositor offers no fake input\n");
        wl_display_disconnect(display);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(state.fake_input, "color-palette tests",
                                         "drags from a native Wayland client");
    const int status = run(display, state.fake_input);
    org_kde_kwin_fake_input_destroy(state.fake_input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}

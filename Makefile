# The two commands every user needs: `make play` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: play test deps build bench soak golden screenshots docs models web web-serve web-bench clean

deps:
	@tools/install-deps.sh

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

# The game alone: the tests and benchmarks build with `make test` and `make bench`.
play: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target sling
	@tools/play.sh build/release/app/sling

test: deps
	@tools/install-deps.sh --web || echo "sling: the web's compiler and browser are missing; the web tests will be skipped"
	@tools/test.sh

# The bot plays 100 levels in one run of the sanitizer build; memory must not grow.
soak: deps
	@tools/soak.sh 100

# Every bundled level played by the bot, and the golden scripts, against their recorded traces.
golden: build
	@tools/golden-traces.sh build/release/app/sling --all

bench: build
	@for b in build/release/bench/bench_*; do [ "$$b" = build/release/bench/bench_stress ] || "$$b"; done
	@for n in 50 200 800; do build/release/bench/bench_stress --agents $$n; done

# The reference part of docs/data-format.md, written anew from the fields and operations the
# game registers (a test fails while the committed file differs from it).
docs: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target sling
	build/release/app/sling docs docs/data-format.md

# One picture per level in its first aiming pose at 540x960, and a contact sheet of them all, in
# build/screenshots/; DATA=DIR draws the levels of DIR/Levels instead of the bundled ones.
screenshots: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target sling
	@tools/level-screenshots.sh build/release/app/sling $(if $(DATA),--data $(DATA))

# The models in data/models/, made anew by their Blender scripts in tools/models/ (the game
# builds from the committed files and needs no Blender).
models:
	@tools/install-deps.sh blender python3-numpy
	@for script in tools/models/*.py; do \
	  [ "$$script" = tools/models/shapes.py ] || \
	    blender -b --factory-startup --python-exit-code 1 -P "$$script" >/dev/null || exit 1; \
	done

# The game as a web page in build/web/page/, with Debian's Emscripten; the first build also builds
# the libraries it needs for the web (a few minutes, kept in the user's cache folder).
web:
	@tools/install-deps.sh --web
	@JOBS=$(JOBS) tools/web-libs.sh
	cmake --preset web >/dev/null
	cmake --build --preset web -j $(JOBS)

# The page on the loopback address (the README says how to reach it from a phone).
PORT ?= 8080
web-serve: web
	@python3 tools/web_page.py build/web/page --port $(PORT)

# The page's sizes, first frame, frame rate and cost against the native game's, in one run.
web-bench: web build
	@bench/web-bench.py build/web/page build/release/app/sling

clean:
	rm -rf build

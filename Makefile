# The two commands every user needs: `make play` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: play test deps build bench soak clean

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
	@tools/test.sh

# The bot plays 100 levels in one run of the sanitizer build; memory must not grow.
soak: deps
	@tools/soak.sh 100

bench: build
	@for b in build/release/bench/bench_*; do [ "$$b" = build/release/bench/bench_stress ] || "$$b"; done
	@for n in 50 200 800; do build/release/bench/bench_stress --agents $$n; done

clean:
	rm -rf build

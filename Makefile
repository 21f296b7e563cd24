# Two commands on a fresh Debian 12 machine: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: deps run test bench smoke clean format

deps:
	bash scripts/install-deps.sh

run: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	./build/release/almacenario

smoke: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ./build/release/almacenario --smoke-test

test: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# Every benchmark program (not the folders CMake generates beside them), stopping at the first failure.
bench: deps
	cmake --preset release -DALMACENARIO_BUILD_BENCH=ON
	cmake --build --preset release -j $(JOBS)
	@for b in build/release/bench/almacenario_bench_*; do \
		if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; \
	done

.PHONY: package
package: deps
	cmake --preset package
	cmake --build --preset package -j $(JOBS)
	cpack --preset package

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build
